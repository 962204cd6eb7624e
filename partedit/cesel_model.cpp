#include "partedit/cesel_model.h"

#include <bit>
#include <set>

#include "partedit/pc_chipr_writer.h"

namespace partedit {

using pc_chipr::TDeviceFamily;
using pc_chipr::TDeviceRecord;

const std::array<const char*, TSelectionModel::kColumns> TSelectionModel::kHeadings = {
    "Device", "Family", "I/O", "ROM", "RAM", "Features"};
const std::array<int, TSelectionModel::kColumns> TSelectionModel::kWidths = {87, 43, 43,
                                                                             43, 43, 345};

namespace {

// A row's texts are kept to this many characters.
constexpr size_t kMaxCellText = 80;

const char* FamilyText(TDeviceFamily f) {
    switch (f) {
        case TDeviceFamily::Pic12Bit:
            return "Brisa";
        case TDeviceFamily::Pic14Bit:
            return "Calvo";
        case TDeviceFamily::Pic18:
            return "Ferix";
        case TDeviceFamily::Sx:
            return "Nimbo";
        default:
            return "";
    }
}

bool FamilyChecked(const TSelectionFilters& f, TDeviceFamily family) {
    switch (family) {
        case TDeviceFamily::Pic12Bit:
            return f.brisa;
        case TDeviceFamily::Pic14Bit:
            return f.calvo;
        case TDeviceFamily::Pic18:
            return f.ferix;
        case TDeviceFamily::Sx:
            return f.nimbo;
        case TDeviceFamily::Pic24Bit:
            return f.klym;
        default:
            return false;
    }
}

bool IoPinsPass(int range, int pins) {
    switch (range) {
        case io1To7:
            return pins >= 1 && pins <= 7;
        case io8To14:
            return pins >= 8 && pins <= 14;
        case io15To23:
            return pins >= 15 && pins <= 23;
        case io24To34:
            return pins >= 24 && pins <= 34;
        case io35Up:
            return pins >= 35;
        default:
            return true;
    }
}

}  // namespace

int IoPinCount(const TDeviceRecord& rec) {
    int pins = 0;
    for (char port : std::string_view("ABCDEFGHJK")) pins += std::popcount(rec.PortMask(port));
    return pins;
}

uint32_t SelectionRam(const TDeviceRecord& rec) {
    uint32_t zeros = 0;
    if (rec.Family() == TDeviceFamily::Pic18) {
        for (size_t bank = 0; bank < 16; ++bank) zeros += rec.RamBanks(bank) == 0;
        return 256 * zeros;
    }
    for (size_t a = 0; a < 512; ++a) zeros += rec.RamMap(a) == 0;
    return zeros;
}

std::string FeaturesText(const TDeviceRecord& rec) {
    std::string s;
    if (rec.Uart1()) {
        s += "UART";
        if (rec.Uart9Bit()) s += "9";
        if (rec.Uart2()) s += "(2)";
        s += "   ";
    }
    if (rec.AdcChannels()) s += "ADC(" + std::to_string(rec.AdcChannels()) + ")   ";
    if (rec.DataEeBytes()) s += "EEPROM(" + std::to_string(rec.DataEeBytes()) + ")   ";
    if (rec.HasSpi()) s += "SPI   ";
    if (rec.UsbBus()) s += "USB   ";
    if (rec.I2cMaster())
        s += "I2C-M   ";
    else if (rec.I2cSlave())
        s += "I2C   ";
    if (rec.Comparator()) s += "COMP   ";
    if (rec.VoltageRef()) s += "VREF   ";
    if (rec.ParSlavePort()) s += "PSP  ";
    const int timers = 1 + rec.Timer1() + rec.Timer2() + rec.Timer3() + rec.Timer4() + rec.Timer5();
    s += "TIMERS(" + std::to_string(timers) + ")   ";
    if (rec.CanBus()) s += "CAN   ";
    if (rec.CcpUnits()) s += "CCP(" + std::to_string(rec.CcpUnits()) + ")  ";
    if (rec.DirectLcd()) s += "LCD   ";
    if (rec.PowerPwm()) s += "MOTOR   ";
    if (rec.FlashAccess()) s += "PRGMEM   ";
    if (rec.Family() == TDeviceFamily::Sx) {
        s += "COMP    MIWU    ";
        if (rec.Timer1()) s += "CCP    PWM   ";
    }
    return s;
}

bool TSelectionModel::Passes(const TDeviceRecord& rec) const {
    const TSelectionFilters& f = filters_;
    if (!FamilyChecked(f, rec.Family())) return false;
    if (!IoPinsPass(f.ioPins, IoPinCount(rec))) return false;
    if (f.uart && !rec.Uart1()) return false;
    if (f.eeprom && rec.DataEeBytes() == 0) return false;
    if (f.adc && rec.AdcChannels() == 0) return false;
    if (f.spi && !rec.HasSpi()) return false;
    if (f.flash && rec.Name().find('F') == std::string::npos) return false;
    if (f.icdDebug && rec.IcdRecordNo() == 0) return false;
    if (f.usb && !rec.UsbBus()) return false;
    if (SelectionRam(rec) < f.minRam || rec.ProgramSize() < f.minRom) return false;
    if (f.skipObsolete && rec.Obsolete()) return false;
    return true;
}

void TSelectionModel::Rebuild() {
    rows_.clear();
    std::set<std::string> listed;
    // Deleted records, ICD styles and second blocks carry names that begin
    // with "@".
    auto add = [&](TDeviceRecord& rec, void*) {
        const std::string name = rec.Name();
        if (name.empty() || name[0] == '@' || !Passes(rec)) return true;
        std::string shown = name;
        if (filters_.skipRevisions && rec.Family() != TDeviceFamily::Sx) {
            if (shown.back() >= 'A' && shown.back() <= 'Z') shown.pop_back();
            if (!listed.insert(shown).second) return true;
        }
        TSelectionRow row;
        row.texts = {shown,
                     FamilyText(rec.Family()),
                     std::to_string(IoPinCount(rec)),
                     std::to_string(rec.ProgramSize()),
                     std::to_string(SelectionRam(rec)),
                     FeaturesText(rec)};
        for (auto& t : row.texts)
            if (t.size() > kMaxCellText) t.resize(kMaxCellText);
        row.record = name;
        rows_.push_back(std::move(row));
        return true;
    };
    try {
        pc_chipr::EnumerateRecords(add, nullptr);
    } catch (const pc_chipr::EDeviceDbError&) {
        // A database that is not whole blocks lists nothing.
    }
}

std::string TSelectionModel::CellText(int row, int column) const {
    if (row < 1 || row > Count() || column < 0 || column >= kColumns) return {};
    return rows_[size_t(row) - 1].texts[size_t(column)];
}

std::string TSelectionModel::RecordOfRow(int row) const {
    if (row < 1 || row > Count()) return {};
    return rows_[size_t(row) - 1].record;
}

}  // namespace partedit
