#include "icddriver/link/fileloaders.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "common/coff_dump.h"
#include "common/hexfile.h"

namespace fileloaders {

namespace {

std::unique_ptr<TGetFileLoader> registry;

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string BaseName(const std::string& fileName) {
    return std::filesystem::path(fileName).filename().string();
}

// Configuration checks read the part, so the final check can raise; a load
// reports that as its error text like every other failure.
void CheckConfig(TVirtualChip& chip, std::string& errorText) {
    try {
        chip.CheckConfigBits();
    } catch (const std::exception& e) {
        if (errorText.empty()) errorText = e.what();
    }
}

}  // namespace

void THexFileLoader::GetExtensions(std::vector<std::string>& list) const {
    list.push_back(".HEX");
    list.push_back(".OBJ");
}

std::shared_ptr<IFileLoader> THexFileLoader::Clone() const {
    return std::make_shared<THexFileLoader>(GetFileName());
}

void THexFileLoader::Load(TVirtualChip& chip, std::string& errorText) {
    errorText.clear();
    const std::string fileName = GetFileName();
    hexfile::THEXLoader loader;
    bool opened = false;
    try {
        opened = loader.Open(fileName);
    } catch (const std::exception& e) {
        errorText = e.what();  // far larger than a HEX file can be
        return;
    }
    if (!opened) {
        errorText = "Could not open file: " + fileName;
        return;
    }
    // The whole file is read and judged before the images are touched: a
    // damaged or refused file leaves them as they were.
    std::vector<hexfile::memdata> records;
    errorText = icdchips::ReadHexImage(loader, chip, fileName, true, records);
    if (!errorText.empty()) return;
    try {
        chip.FillImages(records, &loader);
    } catch (const std::exception& e) {
        errorText = icdchips::kBadHexFile + std::string(e.what());
        return;
    }
    chip.FileName = BaseName(fileName);
    CheckConfig(chip, errorText);
}

void TCoffFileLoader::GetExtensions(std::vector<std::string>& list) const {
    list.push_back(".COF");
    list.push_back(".O");
    list.push_back(".OUT");
}

std::shared_ptr<IFileLoader> TCoffFileLoader::Clone() const {
    return std::make_shared<TCoffFileLoader>(GetFileName());
}

void TCoffFileLoader::Load(TVirtualChip& chip, std::string& errorText) {
    errorText.clear();
    const std::string fileName = GetFileName();
    // The reader's own reason follows the head every host knows.
    const std::string failed = "Error loading the COF file: " + fileName;
    coff::TCoff reader;
    try {
        reader.LoadFromFile(fileName);
    } catch (const std::exception& e) {
        errorText = failed + ": " + e.what();
        return;
    }
    if (!reader.IsLoaded()) {
        errorText = failed;
        return;
    }
    // A COFF file is built for one part: its addresses, its configuration
    // and its memory layout are that part's. In another part it would
    // erase the chip and write nonsense, and for a part the database does
    // not hold nothing says how its addresses map, so it is refused before
    // anything is touched.
    if (!reader.DeviceFound()) {
        errorText = BaseName(fileName) + " " + coff::UnknownProcessorText(reader);
        return;
    }
    const std::string part = chip.ImagePartName();
    if (!part.empty() && Upper(reader.PartName()) != Upper(part)) {
        errorText = BaseName(fileName) + " was built for the " + reader.PartName() +
                    ", not for the " + part + " that is attached";
        return;
    }
    // An object file straight from the assembler holds its sections at
    // addresses the linker has yet to fix: written as they stand, they
    // would land where the program never runs.
    if (const std::string why = coff::UnlinkedText(reader); !why.empty()) {
        errorText = BaseName(fileName) + " " + why;
        return;
    }
    // The code sections as the file holds them (four bytes a word for a
    // 24-bit part), judged whole before the images are touched, as a HEX
    // file is.
    std::vector<hexfile::memdata> blocks;
    bool threeBytes = false;
    try {
        threeBytes = reader.Device().Family() == pc_chipr::TDeviceFamily::Pic24Bit;
        blocks = coff::CodeBlocks(reader);
    } catch (const std::exception& e) {
        errorText = failed + ": " + e.what();
        return;
    }
    if (const std::string why = chip.RefuseRecords(blocks); !why.empty()) {
        errorText = BaseName(fileName) + " " + why;
        return;
    }
    // Placed by address as a HEX file's are (a 24-bit part's image keeps
    // three bytes of each word).
    try {
        blocks = icdchips::PlaceImage(blocks, threeBytes);
    } catch (const std::exception& e) {
        errorText = failed + ": " + e.what();
        return;
    }
    try {
        chip.FillImages(blocks, nullptr);
        chip.FileName = BaseName(fileName);
    } catch (const std::exception&) {
        errorText = failed;
    }
    CheckConfig(chip, errorText);
}

std::shared_ptr<IFileLoader> TGetFileLoader::LoaderFor(const std::string& fileName) {
    const std::string name = BaseName(fileName);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return nullptr;
    const std::string ext = Upper(name.substr(dot));
    for (const auto& loader : loaders_) {
        std::vector<std::string> list;
        loader->GetExtensions(list);
        if (std::any_of(list.begin(), list.end(),
                        [&](const std::string& e) { return Upper(e) == ext; })) {
            loader->SetFileName(fileName);
            return loader;
        }
    }
    return nullptr;
}

TGetFileLoader& FileLoaderRegistry() {
    if (!registry) registry = std::make_unique<TGetFileLoader>();
    return *registry;
}

void RegisterFileLoaders() {
    FreeFileLoaderRegistry();
    FileLoaderRegistry().Register(std::make_shared<TCoffFileLoader>(""));
    FileLoaderRegistry().Register(std::make_shared<THexFileLoader>(""));
}

void FreeFileLoaderRegistry() {
    if (registry) registry->Clear();
    registry.reset();
}

}  // namespace fileloaders
