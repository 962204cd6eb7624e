// Writes the firmware archive shipped for the simulated ICD: a .fw archive
// (an uncompressed POSIX tar) holding one firmware image, ZUVSIM.HEX, and
// ver.txt, which the firmware window shows as the archive's description.
//
// The image is for the simulated ICD's own processor (a PIC18, addressed in
// bytes) and its hardware revision 0x25 (a Tavi-20 class unit), one minor
// version above the firmware it starts with (2.05): a GOTO at the reset
// vector, and at 0x20 and 0x22 the two RETLW instructions that carry the
// major and minor version the unit reports once it runs the new firmware.
// Its ';' header says so in the keys the firmware finder reads; its last
// line names the PIC18, so the driver writes it at byte addresses.
//
// usage: mkfirmware OUTPUT.fw
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kMajor = 0x02;
constexpr uint8_t kMinor = 0x06;

// Intel HEX with CR LF line ends: the header, 16-byte data records, the end.
std::string HexImage() {
    std::map<uint32_t, uint8_t> bytes;
    const auto word = [&](uint32_t at, uint16_t w) {
        bytes[at] = static_cast<uint8_t>(w & 0xFF);
        bytes[at + 1] = static_cast<uint8_t>(w >> 8);
    };
    // GOTO 0x40 (two words), RETLW major, RETLW minor, then BRA $ at 0x40.
    word(0x00, 0xEF20);
    word(0x02, 0xF000);
    word(0x20, 0x0C00 | kMajor);
    word(0x22, 0x0C00 | kMinor);
    word(0x40, 0xD7FF);

    char line[80];
    std::string text =
        ";$\r\n"
        ";FIRMWARE_MAJOR=0x02\r\n"
        ";FIRMWARE_MINOR=0x06\r\n"
        ";FIRMWARE_TYPES=0x20,0x25\r\n"
        ";TARGET_TYPES=1,2,4\r\n"
        "\r\n"
        ":020000040000FA\r\n";
    for (auto it = bytes.begin(); it != bytes.end();) {
        const uint32_t start = it->first;
        std::vector<uint8_t> record;
        while (it != bytes.end() && it->first == start + record.size() && record.size() < 16)
            record.push_back((it++)->second);
        uint8_t sum = static_cast<uint8_t>(record.size() + (start >> 8) + (start & 0xFF));
        std::snprintf(line, sizeof line, ":%02X%04X00", static_cast<unsigned>(record.size()),
                      static_cast<unsigned>(start));
        text += line;
        for (uint8_t b : record) {
            std::snprintf(line, sizeof line, "%02X", b);
            text += line;
            sum = static_cast<uint8_t>(sum + b);
        }
        std::snprintf(line, sizeof line, "%02X\r\n", static_cast<uint8_t>(-sum));
        text += line;
    }
    // The last line names the ICD's processor: its addresses are bytes.
    return text + ":00000001FF\r\n;ZUV firmware for PIC18F452\r\n";
}

// One ustar member: its 512-byte header, then its data padded to 512.
void AppendMember(std::string& tar, const std::string& name, const std::string& data) {
    std::string h(512, '\0');
    const auto field = [&](size_t at, size_t width, const std::string& value) {
        h.replace(at, value.size() < width ? value.size() : width, value);
    };
    const auto octal = [](unsigned long v, int digits) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%0*lo", digits, v);
        return std::string(buf);
    };
    field(0, 100, name);
    field(100, 8, octal(0644, 7));
    field(108, 8, octal(0, 7));
    field(116, 8, octal(0, 7));
    field(124, 12, octal(data.size(), 11));
    field(136, 12, octal(0, 11));  // a fixed time: the archive is the same at every build
    field(148, 8, std::string(8, ' '));
    h[156] = '0';
    field(257, 6, std::string("ustar\0", 6));
    field(263, 2, "00");
    field(265, 32, "root");
    field(297, 32, "root");
    unsigned long sum = 0;
    for (unsigned char c : h) sum += c;
    field(148, 8, octal(sum, 6) + std::string("\0 ", 2));
    tar += h;
    tar += data;
    tar.append((512 - data.size() % 512) % 512, '\0');
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkfirmware OUTPUT.fw\n");
        return 2;
    }
    std::string tar;
    AppendMember(tar, "ZUVSIM.HEX", HexImage());
    AppendMember(tar, "ver.txt", "2.06 for the simulated ICD (revision 0x25)\r\n");
    tar.append(1024, '\0');
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(tar.data(), static_cast<std::streamsize>(tar.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "mkfirmware: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
