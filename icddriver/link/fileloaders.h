// The file loaders: a program image reaches a chip model through the loader
// that serves the file's extension, one for the compilers' COFF debug files
// and one for Intel HEX. The registry holds one shared instance of each and
// hands it out with the requested file name set.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "icddriver/chips/virtualchip.h"

namespace fileloaders {

using icdchips::IFileLoader;
using icdchips::TVirtualChip;

class TFileLoaderBase : public IFileLoader {
 public:
    explicit TFileLoaderBase(const std::string& fileName) { SetFileName(fileName); }
    void SetFileName(const std::string& fileName) override { fileName_ = fileName; }
    std::string GetFileName() const override { return fileName_; }

 private:
    std::string fileName_;
};

class TCoffFileLoader : public TFileLoaderBase {
 public:
    using TFileLoaderBase::TFileLoaderBase;
    void Load(TVirtualChip& chip, std::string& errorText) override;
    void GetExtensions(std::vector<std::string>& list) const override;
    std::shared_ptr<IFileLoader> Clone() const override;
};

class THexFileLoader : public TFileLoaderBase {
 public:
    using TFileLoaderBase::TFileLoaderBase;
    void Load(TVirtualChip& chip, std::string& errorText) override;
    void GetExtensions(std::vector<std::string>& list) const override;
    std::shared_ptr<IFileLoader> Clone() const override;
};

class TGetFileLoader {
 public:
    void Register(std::shared_ptr<IFileLoader> loader) { loaders_.push_back(std::move(loader)); }
    // The loader whose extensions hold the file's, its file name set; null
    // when none serves it.
    std::shared_ptr<IFileLoader> LoaderFor(const std::string& fileName);
    void Clear() { loaders_.clear(); }

 private:
    std::vector<std::shared_ptr<IFileLoader>> loaders_;
};

// The registry, created on first use (empty).
TGetFileLoader& FileLoaderRegistry();
// Library load: the COFF loader, then the HEX loader.
void RegisterFileLoaders();
// Library unload.
void FreeFileLoaderRegistry();

}  // namespace fileloaders
