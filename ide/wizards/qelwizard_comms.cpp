// The Communications and SPI and LCD pages: the RS-232 streams, I2C, the
// parallel slave port, the SPI ports and the LCD module, the pins they
// take and their lines.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <span>

#include "common/devicerecord.h"
#include "common/icdtext.h"
#include "ide/wizards/qelwizard_model.h"
#include "ide/wizards/wizbaud.h"
#include "ide/wizards/wiztemplate.h"
#include "platform/inifile.h"

namespace wizards {

namespace {

const char* const kSpiData[4] = {"|SPI_L_TO_H", "|SPI_L_TO_H|SPI_XMIT_L_TO_H",
                                 "|SPI_H_TO_L|SPI_XMIT_L_TO_H", "|SPI_H_TO_L"};
const char* const kSpiClock[4] = {"|SPI_CLK_DIV_4", "|SPI_CLK_DIV_16", "|SPI_CLK_DIV_64",
                                  "|SPI_CLK_T2"};
const char* const kLcdModes[9] = {"LCD_STATIC", "LCD_MUX12",     "LCD_MUX13",
                                  "LCD_MUX14",  "STOP_ON_SLEEP", "USE_TIMER1",
                                  "INTRC",      "LCD_HALF_BIAS", "LCD_TYPE_B_WAVE"};
const char* const kSegments[9] = {"SEG0_4",   "SEG5_8",   "SEG9_11",  "SEG12_15",    "SEG16_19",
                                  "SEG20_26", "SEG27_28", "SEG29_31", "ALL_LCD_PINS"};

// The rate typed into a baud field as the code writes it: decimal digits
// without leading zeros (a compiler reads 09600 as a bad octal number);
// empty when the text is no rate.
std::string BaudRate(const std::string& typed) {
    const std::string text = icd::Trim(typed);
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](unsigned char ch) { return std::isdigit(ch); }))
        return {};
    const size_t digit = text.find_first_not_of('0');
    return digit == std::string::npos ? std::string() : text.substr(digit);
}

// The slave address typed, with or without "0x", as the hexadecimal digits
// the code writes after its own "0x"; empty when the text is no number.
std::string AddressDigits(const std::string& typed) {
    std::string text = icd::Trim(typed);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.erase(0, 2);
    if (!std::all_of(text.begin(), text.end(), [](unsigned char ch) { return std::isxdigit(ch); }))
        return {};
    return text;
}

// An I2C address is one byte: at most two digits after leading zeros.
bool FitsAByte(const std::string& digits) {
    const size_t first = digits.find_first_not_of('0');
    return first == std::string::npos || digits.size() - first <= 2;
}

// A typed value as the code writes it: what the user plainly meant, or the
// text itself for a value OK refuses, so that the code view shows it.
std::string Written(const std::string& value, const std::string& typed) {
    return value.empty() ? icd::Trim(typed) : value;
}

bool I2cInUse(const TPicWizard& w) {
    const TCommunicationsPage& c = w.communications;
    return c.NP_I2C.checked && c.NP_I2C.enabled && w.Byte(545) != 0;
}

bool Slave(TRadioGroup& group) { return CheckedIndex(group) == 1; }

// The LCD kinds past the three the page knows take the second mode list.
bool FirstLcdKind(const TPicWizard& w) { return w.Byte(547) == 1; }

void UpdateSpiGroup(TSpiGroup& g, bool present) {
    if (g.NP_SPI.checked && present) {
        g.SPI_MS.enabled = true;
        const bool master = !Slave(g.SPI_MS);
        g.SPI_DATA.enabled = g.SPI_CLOCK.enabled = g.spi_se.enabled = master;
        g.spi_ss.enabled = !master;
    } else {
        g.SPI_MS.enabled = g.SPI_DATA.enabled = g.SPI_CLOCK.enabled = g.spi_ss.enabled = false;
    }
}

std::string SpiLine(TPicWizard& w, TSpiGroup& g, bool present, const char* call) {
    if (g.NP_SPI.checked && g.NP_SPI.enabled && present) {
        std::string text = std::string("   ") + call + "(";
        if (Slave(g.SPI_MS)) {
            text += "SPI_SLAVE";
            if (!g.spi_ss.checked) text += "|SPI_SS_DISABLED";
        } else {
            text += "SPI_MASTER";
        }
        text += kSpiData[Choice(g.SPI_DATA, 4)];
        text += kSpiClock[Choice(g.SPI_CLOCK, 4)];
        text += g.spi_se.checked ? "|SPI_SAMPLE_AT_END);" : ");";
        return text + "\r\n";
    }
    // The SPI and I2C share the port: an I2C in use keeps it.
    if (g.NP_SPI.enabled && present && !I2cInUse(w))
        return std::string("   ") + call + "(FALSE);\r\n";
    return {};
}

}  // namespace

void update_communications_page(TPicWizard& w) {
    TCommunicationsPage& c = w.communications;
    if (c.np_rs232x.itemIndex < 0) c.np_rs232x.itemIndex = 0;
    if (c.np_rs232_eble.itemIndex < 0 && !c.np_rs232_eble.items.empty())
        c.np_rs232_eble.itemIndex = 0;
    c.NP_PSP.enabled = w.Byte(542) != 0;

    const bool rs232 = c.NP_RS232.checked;
    for (TControl* control : std::initializer_list<TControl*>{
             &c.np_rs232_b, &c.NP_rs232_p, &c.np_rs232_x, &c.np_rs232_r, &c.np_rs232_bit,
             &c.np_rs232_wdt, &c.np_rs232_invert, &c.np_rs232_flt, &c.np_rs232_errors,
             &c.np_rs232_brgh10k, &c.np_rs232_eblel, &c.np_rs232_stream})
        control->enabled = rs232;
    c.np_rs232_eble.enabled = rs232 && c.np_rs232_eblel.checked;
    c.np_rs232x.enabled = true;

    c.NP_I2C.enabled = w.Byte(545) != 0;
    const bool i2c = c.NP_I2C.checked && c.NP_I2C.enabled;
    for (TControl* control :
         std::initializer_list<TControl*>{&c.np_I2C_sda, &c.np_I2C_scl, &c.np_i2c_mode,
                                          &c.np_i2c_speed, &c.np_i2c_wdt, &c.np_i2c_frchw})
        control->enabled = i2c;
    c.np_i2c_add.enabled = c.np_i2c_addLabel.enabled = i2c && Slave(c.np_i2c_mode);

    BuildRs232Text(w);
}

namespace {

// A stream's #use line from its choices, naming its pins as the pin table
// names them now: a stream another than the one shown keeps its pins when
// the user names them on the I/O Pins page, and its line must follow.
std::string Rs232Line(const TPicWizard& w, const TPicWizard::TRs232Pins& pins) {
    const TCommunicationsPage& c = w.communications;
    const auto item = [](const TComboBox& list, int index) {
        return index >= 0 && size_t(index) < list.items.size() ? list.items[size_t(index)]
                                                               : std::string();
    };
    std::string text = "#use rs232(baud=" + Written(BaudRate(pins.baud), pins.baud) +
                       ",parity=" + item(c.NP_rs232_p, pins.parity).substr(0, 1) +
                       ",xmit=" + w.pins.PinIdentifier(pins.xmit) +
                       ",rcv=" + w.pins.PinIdentifier(pins.rcv) +
                       ",bits=" + item(c.np_rs232_bit, pins.bits);
    if (!icd::Trim(pins.stream).empty()) text += ",stream=" + icd::Trim(pins.stream);
    if (pins.enablePin) text += ",enable=" + w.pins.PinIdentifier(pins.enable);
    if (pins.restartWdt) text += ",restart_wdt";
    if (pins.invert) text += ",invert";
    if (pins.floatHigh) text += ",float_high";
    if (pins.errors) text += ",errors";
    if (pins.brgh10k) text += ",brgh10k";
    return text + ")\r\n";
}

}  // namespace

void BuildRs232Text(TPicWizard& w) {
    TCommunicationsPage& c = w.communications;
    const int stream = c.np_rs232x.itemIndex;
    if (stream < 0 || stream >= 4) return;
    const size_t n = static_cast<size_t>(stream);
    w.rs232Shown = stream;
    TPicWizard::TRs232Pins& pins = w.rs232Pins[n];
    if (c.NP_RS232.checked) {
        pins.xmit = c.np_rs232_x.Selected();
        pins.rcv = c.np_rs232_r.Selected();
        pins.enable = c.np_rs232_eblel.checked ? c.np_rs232_eble.Selected() : std::string();
        pins.baud = c.np_rs232_b.text;
        pins.stream = c.np_rs232_stream.text;
        pins.parity = c.NP_rs232_p.itemIndex;
        pins.bits = c.np_rs232_bit.itemIndex;
        pins.restartWdt = c.np_rs232_wdt.checked;
        pins.invert = c.np_rs232_invert.checked;
        pins.floatHigh = c.np_rs232_flt.checked;
        pins.errors = c.np_rs232_errors.checked;
        pins.brgh10k = c.np_rs232_brgh10k.checked;
        pins.enablePin = c.np_rs232_eblel.checked;
    } else {
        w.rs232Texts[n].clear();
        pins = {};
    }
    // Every stream's line names its pins as they are named now.
    for (size_t m = 0; m < w.rs232Texts.size(); ++m)
        if ((m == n && c.NP_RS232.checked) || (m != n && !w.rs232Texts[m].empty()))
            w.rs232Texts[m] = Rs232Line(w, w.rs232Pins[m]);
    if (c.NP_RS232.checked) ReserveRs232Pins(w);
}

void ShowStream(TPicWizard& w, int n) {
    TCommunicationsPage& c = w.communications;
    if (n < 0 || n >= 4) return;
    c.np_rs232x.itemIndex = n;
    if (w.rs232Texts[size_t(n)].empty()) return;
    const TPicWizard::TRs232Pins& p = w.rs232Pins[size_t(n)];
    const auto select = [](TComboBox& list, const std::string& item) {
        const auto at = std::find(list.items.begin(), list.items.end(), item);
        if (at != list.items.end()) list.itemIndex = int(at - list.items.begin());
    };
    c.NP_RS232.checked = true;
    select(c.np_rs232_x, p.xmit);
    select(c.np_rs232_r, p.rcv);
    if (p.enablePin) select(c.np_rs232_eble, p.enable);
    c.np_rs232_b.text = p.baud;
    c.np_rs232_stream.text = p.stream;
    c.NP_rs232_p.itemIndex = p.parity;
    c.np_rs232_bit.itemIndex = p.bits;
    c.np_rs232_wdt.checked = p.restartWdt;
    c.np_rs232_invert.checked = p.invert;
    c.np_rs232_flt.checked = p.floatHigh;
    c.np_rs232_errors.checked = p.errors;
    c.np_rs232_brgh10k.checked = p.brgh10k;
    c.np_rs232_eblel.checked = p.enablePin;
}

void np_rs232xChange(TPicWizard& w) {
    TComboBox& streams = w.communications.np_rs232x;
    const int chosen = streams.itemIndex;
    // What was typed for the stream shown (the baud field runs nothing)
    // stays with it.
    if (w.rs232Shown >= 0 && w.rs232Shown != chosen) {
        streams.itemIndex = w.rs232Shown;
        BuildRs232Text(w);
        streams.itemIndex = chosen;
    }
    ShowStream(w, chosen);
    update_communications_page(w);
}

void ReserveRs232Pins(TPicWizard& w) {
    for (size_t i = 0; i < w.rs232Pins.size(); ++i) {
        const auto& p = w.rs232Pins[i];
        const std::string n = std::to_string(i + 1);
        w.pins.ReservePin(p.xmit, "RS232_XMIT" + n, pdOutput);
        w.pins.ReservePin(p.rcv, "RS232_RCV" + n, pdInput);
        w.pins.ReservePin(p.enable, "RS232_ENABLE" + n, pdInput);
    }
}

std::string CommunicationsPageCode(TPicWizard& w, int section) {
    TCommunicationsPage& c = w.communications;
    std::string text;
    if (section == 1) {
        for (const std::string& stream : w.rs232Texts) text += stream;
        if (I2cInUse(w)) {
            const bool slave = Slave(c.np_i2c_mode);
            text += std::string("#use i2c(") + (slave ? "Slave" : "Master") + "," +
                    (CheckedIndex(c.np_i2c_speed) == 1 ? "Slow" : "Fast") +
                    ",sda=" + w.pins.PinIdentifier(c.np_I2C_sda.Selected()) +
                    ",scl=" + w.pins.PinIdentifier(c.np_I2C_scl.Selected());
            if (c.np_i2c_wdt.checked) text += ",restart_wdt";
            if (c.np_i2c_frchw.checked) text += ",force_hw";
            if (slave)
                text +=
                    ",address=0x" + Written(AddressDigits(c.np_i2c_add.text), c.np_i2c_add.text);
            text += ")\r\n";
        }
    } else if (section == 3 && w.Byte(542) != 0 && c.NP_PSP.enabled) {
        text +=
            c.NP_PSP.checked ? "   setup_psp(PSP_ENABLED);\r\n" : "   setup_psp(PSP_DISABLED);\r\n";
    }
    return text;
}

std::string CommunicationsFieldsError(TPicWizard& w, const TCodeNames& code) {
    // The selected stream's line is made from the fields, as for the code.
    update_communications_page(w);
    TCommunicationsPage& c = w.communications;
    // A field of a stream is mended where the page shows that stream.
    const auto refuse = [&w](size_t n, std::string message) {
        ShowStream(w, int(n));
        update_communications_page(w);
        return message;
    };
    for (size_t n = 0; n < w.rs232Texts.size(); ++n) {
        if (w.rs232Texts[n].empty()) continue;
        const TPicWizard::TRs232Pins& p = w.rs232Pins[n];
        const std::string name = "RS232#" + std::to_string(n + 1);
        const std::string stream = " (" + name + "): ";
        const std::string baud = icd::Trim(p.baud);
        const std::string rate = BaudRate(baud);
        if (baud.empty())
            return refuse(n, "Baud" + stream + "enter the rate in bits per second, such as 9600.");
        if (rate.empty())
            return refuse(n, "Baud" + stream + "\"" + baud +
                                 "\" is not a rate in bits per second; enter a whole number "
                                 "such as 9600.");
        const TBaudGenerator generator = PicStreamGenerator(w.record, p.xmit, p.rcv);
        const int64_t clock = w.general.np_clock.value;
        // A rate of more digits than a clock has is far past any it makes.
        const int64_t asked = rate.size() > 18 ? INT64_MAX : std::stoll(rate);
        if (!MakesRate(generator, clock, asked)) {
            const bool hardware = PicUartOfPins(w.record, p.xmit, p.rcv) != 0;
            return refuse(
                n, "Baud" + stream +
                       BaudRateError(clock, rate,
                                     BaudRatesMade(generator, clock, hardware, p.xmit, p.rcv)));
        }
        // A UART has one rate generator: the streams it carries share it.
        if (const int uart = PicUartOfPins(w.record, p.xmit, p.rcv); uart != 0)
            for (size_t m = 0; m < n; ++m) {
                const TPicWizard::TRs232Pins& q = w.rs232Pins[m];
                const std::string other = BaudRate(q.baud);
                if (w.rs232Texts[m].empty() || PicUartOfPins(w.record, q.xmit, q.rcv) != uart ||
                    other == rate)
                    continue;
                return refuse(n, "Baud" + stream + "RS232#" + std::to_string(m + 1) +
                                     " runs on the same UART (pins " + p.xmit + " and " + p.rcv +
                                     ") at " + other +
                                     " bits per second, and a UART has one rate; enter " + other +
                                     ", or choose other pins.");
            }
        const std::string streamName = icd::Trim(p.stream);
        if (!streamName.empty()) {
            const std::string quoted = "\"" + streamName + "\"";
            if (std::string error = NameError(streamName, code, TNameUse::Named); !error.empty())
                return refuse(n, "Stream" + stream + error);
            if (const TPin* pin = PinNamed(w.pins, streamName))
                return refuse(n, "Stream" + stream + quoted + " is also a name of pin " +
                                     pin->name + "; choose another name.");
            for (size_t m = 0; m < n; ++m)
                if (!w.rs232Texts[m].empty() &&
                    platform::SameText(icd::Trim(w.rs232Pins[m].stream), streamName))
                    return refuse(
                        n, "Stream" + stream + quoted + " is also the stream name of RS232#" +
                               std::to_string(m + 1) + "; each stream needs a name of its own.");
        }
    }
    if (I2cInUse(w) && (Slave(c.np_i2c_mode) || c.np_i2c_frchw.checked) &&
        w.record.Family() != pc_chipr::TDeviceFamily::Pic24Bit) {
        // Only the synchronous serial port listens as a slave or runs the
        // bus in hardware, and it has pins of its own.
        const TSspPins ssp = SspPins(w, 0);
        const char* what = Slave(c.np_i2c_mode) ? "an I2C slave" : "Force_hw";
        const auto refuse = [&](const char* field, const std::string& chosen,
                                const std::string& own) {
            return std::string(field) + ": " + what +
                   " needs the pins of the part's synchronous serial port (SDA " + ssp.sdi +
                   ", SCL " + ssp.sck + "), not " + chosen + "; choose pin " + own + ".";
        };
        if (c.np_I2C_sda.Selected() != ssp.sdi)
            return refuse("SDA", c.np_I2C_sda.Selected(), ssp.sdi);
        if (c.np_I2C_scl.Selected() != ssp.sck)
            return refuse("SCL", c.np_I2C_scl.Selected(), ssp.sck);
    }
    if (I2cInUse(w) && Slave(c.np_i2c_mode)) {
        const std::string typed = icd::Trim(c.np_i2c_add.text);
        const std::string digits = AddressDigits(typed);
        if (typed.empty())
            return "Slave Address: enter the I2C address in hexadecimal, such as A0 or 0xA0.";
        if (digits.empty())
            return "Slave Address: \"" + typed +
                   "\" is not a hexadecimal number; enter one such as A0 or 0xA0.";
        if (!FitsAByte(digits))
            return "Slave Address: \"" + typed +
                   "\" is more than a byte; enter one from 0 to FF, such as A0 or 0xA0.";
    }
    return {};
}

std::vector<TPinRole> UseLineRoles(TPicWizard& w) {
    std::vector<TPinRole> roles;
    // Each field picks its pin from a list, and the line names the pin by
    // its first name.
    const auto role = [&roles](const std::string& pin, const std::string& field, std::string what,
                               const char* kind, int stream, bool drives) {
        roles.push_back(
            {.pin = pin,
             .field = field,
             .role = std::move(what),
             .kind = kind,
             .page = "Communications",
             .stream = stream,
             .drives = drives,
             .picked = true,
             .freedBy = "choose another pin for " + field + " on the Communications page",
             .freePage = "Communications",
             .namesPin = true});
    };
    for (size_t n = 0; n < w.rs232Texts.size(); ++n) {
        if (w.rs232Texts[n].empty()) continue;
        const TPicWizard::TRs232Pins& p = w.rs232Pins[n];
        const std::string name = "RS232#" + std::to_string(n + 1);
        const std::string field = " (" + name + ")";
        const int stream = int(n);
        role(p.xmit, "Transmit" + field, "the transmit pin of " + name, "transmit", stream, true);
        role(p.rcv, "Receive" + field, "the receive pin of " + name, "receive", stream, false);
        if (p.enablePin)
            role(p.enable, "Enable pin" + field, "the enable pin of " + name, "enable", stream,
                 true);
    }
    if (I2cInUse(w)) {
        // Both lines are driven low, by a master and by a slave.
        TCommunicationsPage& c = w.communications;
        role(c.np_I2C_sda.Selected(), "SDA", "the I2C data pin (SDA)", "sda", -1, true);
        role(c.np_I2C_scl.Selected(), "SCL", "the I2C clock pin (SCL)", "scl", -1, true);
    }
    return roles;
}

std::string PinRolesFieldError(TPicWizard& w) {
    // The #use lines' roles come last: a pin another page took too is
    // refused naming the Communications page's field, as the #use lines'
    // own conflicts are.
    std::vector<TPinRole> roles = PinJobs(w);
    size_t failed = 0, earlier = 0;
    std::string error = PinRolesError(w.pins, roles, failed, &earlier);
    if (error.empty()) return error;
    const TPinRole& role = roles[failed];
    // Where the way on is: another pin for a field that picks one, else
    // what frees the pin from the role that has it.
    const TPinRole& other = roles[earlier];
    const bool freeing = earlier != failed && !role.picked && !other.freePage.empty();
    const std::string& shown = freeing ? other.freePage : role.page;
    for (int page = 0; page < kPageCount; ++page)
        if (shown == WizardPages()[size_t(page)].caption) ShowPage(w, page);
    // The stream whose field it is, with its own choices.
    if (const int stream = freeing ? other.stream : role.stream; stream >= 0) {
        ShowStream(w, stream);
        update_communications_page(w);
    }
    return error;
}

void ReserveBusPins(TPicWizard& w) {
    TCommunicationsPage& c = w.communications;
    if (c.NP_I2C.checked && c.NP_I2C.enabled) {
        w.pins.ReservePin(c.np_I2C_sda.Selected(), "I2C_SDA", pdInput);
        w.pins.ReservePin(c.np_I2C_scl.Selected(), "I2C_SCL", pdInput);
    }
    if (c.NP_PSP.checked && c.NP_PSP.enabled) {
        w.pins.ReservePin("E0", "PSP_RD", pdOutput);
        w.pins.ReservePin("E1", "PSP_WR", pdOutput);
        w.pins.ReservePin("E2", "PSP_CS", pdOutput);
        for (int i = 0; i < 8; ++i)
            w.pins.ReservePin("D" + std::to_string(i), "PSP_D" + std::to_string(i), pdInputOutput);
    }
}

bool HasSecondSpi(const TPicWizard& w) {
    // The last item of the pin-map list names no second port.
    const int variant = w.Byte(917);
    if (variant >= 10) return false;
    const std::string item = bar_list_item(variant, pc_chipr::lists::kSspPins);
    return std::count(item.begin(), item.end(), ',') == 3 && item.find('/') != std::string::npos;
}

void SPI_PortsChange(TPicWizard& w) {
    TSpiLcdPage& s = w.spiLcd;
    const bool second = s.SPI_Ports.itemIndex == 1;
    s.spi1.box.visible = !second;
    s.spi2.box.visible = second;
}

void update_spilcd_page(TPicWizard& w) {
    TSpiLcdPage& s = w.spiLcd;
    const bool spi = w.Byte(540) != 0;
    s.spi1.NP_SPI.enabled = spi;
    const bool second = HasSecondSpi(w);
    s.spi2.NP_SPI.enabled = s.SPI_Ports.enabled = second;

    const int kind = w.Byte(547);
    s.NP_LCD.enabled = kind != 0;
    if (s.NP_LCD.checked && kind != 0) {
        const bool first = FirstLcdKind(w);
        s.lcd_type.visible = s.lcd_type.enabled = first;
        s.lcd_type2.visible = s.lcd_type2.enabled = !first;
        for (TCheckBox& box : s.segments) box.enabled = first;
    } else {
        s.lcd_type.enabled = s.lcd_type2.enabled = false;
        for (TCheckBox& box : s.segments) box.enabled = false;
    }

    UpdateSpiGroup(s.spi1, spi);
    UpdateSpiGroup(s.spi2, second);
}

std::string SpiLcdPageCode(TPicWizard& w, int section) {
    if (section != 3) return {};
    TSpiLcdPage& s = w.spiLcd;
    std::string text = SpiLine(w, s.spi1, w.Byte(540) != 0, "setup_spi");
    text += SpiLine(w, s.spi2, HasSecondSpi(w), "setup_spi2");
    if (w.Byte(547) != 0) {
        if (s.NP_LCD.checked) {
            text += "   setup_lcd(";
            if (FirstLcdKind(w)) {
                text += kLcdModes[Choice(s.lcd_type, 6)];
                bool first = true;
                for (size_t i = 0; i < 9; ++i) {
                    if (!s.segments[i].checked) continue;
                    text += (first ? "," : "|") + std::string(kSegments[i]);
                    first = false;
                }
            } else {
                text += kLcdModes[Choice(s.lcd_type2, 9)];
            }
            text += ");\r\n";
        } else {
            text += "   setup_lcd(LCD_DISABLED);\r\n";
        }
    }
    return text;
}

void SpiLcdPageNames(TCodeNames& names) {
    using TTable = std::span<const char* const>;
    for (const TTable table :
         {TTable(kSpiData), TTable(kSpiClock), TTable(kLcdModes), TTable(kSegments)})
        for (const char* text : table) names.AddCode(text);
    names.AddCodes({"setup_psp(PSP_ENABLED|PSP_DISABLED)",
                    "setup_spi(SPI_SLAVE|SPI_SS_DISABLED|SPI_MASTER|SPI_SAMPLE_AT_END|FALSE)",
                    "setup_spi2() setup_lcd(LCD_DISABLED)"});
}

TSspPins SspPins(const TPicWizard& w, int port) {
    const int variant = w.Byte(917);
    std::string item = variant > 0 ? bar_list_item(variant, pc_chipr::lists::kSspPins) : "";
    // A part whose entry names no pins keeps the layout the wizard always
    // had for its first port.
    if (item.empty()) item = port == 0 ? "C3,C4,C5,A5" : "";
    std::array<std::string, 4> pins;
    size_t start = 0;
    for (std::string& pin : pins) {
        if (start > item.size()) break;
        const size_t comma = std::min(item.find(',', start), item.size());
        const std::string field = item.substr(start, comma - start);
        start = comma + 1;
        const size_t slash = field.find('/');
        // The second port's pin follows the first's after "/".
        std::string name = port == 0                    ? field.substr(0, slash)
                           : slash == std::string::npos ? std::string()
                                                        : field.substr(slash + 1);
        const bool isPin = name.size() == 2 && name[0] >= 'A' && name[0] <= 'J' && name[1] >= '0' &&
                           name[1] <= '7';
        if (isPin) pin = std::move(name);
    }
    return {pins[0], pins[1], pins[2], pins[3]};
}

int LcdCommons(TPicWizard& w) {
    TSpiLcdPage& s = w.spiLcd;
    if (w.Byte(547) == 0 || !s.NP_LCD.checked) return 0;
    // Static, 1:2, 1:3 and 1:4 multiplex drive one to four common lines;
    // the other modes leave the multiplex static.
    const size_t mode = FirstLcdKind(w) ? Choice(s.lcd_type, 6) : Choice(s.lcd_type2, 9);
    return mode <= 3 ? int(mode) + 1 : 1;
}

void ReserveLcdPins(TPicWizard& w) {
    const TPartPins* part = PartPins(w);
    if (part == nullptr) return;
    const int commons = LcdCommons(w);
    for (int n = 0; n < commons; ++n)
        w.pins.ReservePin(part->lcdCom[size_t(n)], "LCD_COM" + std::to_string(n), pdOutput);
}

void ReserveSpiPins(TPicWizard& w) {
    const auto reserve = [&w](TSpiGroup& g, bool present, int port, const std::string& prefix) {
        if (!g.NP_SPI.checked || !g.NP_SPI.enabled || !present) return;
        const TSspPins ssp = SspPins(w, port);
        w.pins.ReservePin(ssp.sdo, prefix + "_DO", pdOutput);
        w.pins.ReservePin(ssp.sdi, prefix + "_DI", pdInput);
        w.pins.ReservePin(ssp.sck, prefix + "_CLK", pdOutput);
        // A slave's select input is read only when it is to be used.
        if (Slave(g.SPI_MS) && g.spi_ss.checked) w.pins.ReservePin(ssp.ss, prefix + "_SS", pdInput);
    };
    reserve(w.spiLcd.spi1, w.Byte(540) != 0, 0, "SPI");
    reserve(w.spiLcd.spi2, HasSecondSpi(w), 1, "SPI2");
}

}  // namespace wizards
