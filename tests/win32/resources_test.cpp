// The host's executable resources and link settings, read from
// resource_probe.exe, a program built the way the host will be.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/system.h"
#include "platform/win32/wide_text.h"
#include "test_child.h"

namespace tarnwick::platform::win32 {
namespace {

// The resource types, by number (the RT_ macros follow UNICODE).
const LPCWSTR kIcon = MAKEINTRESOURCEW(3);
const LPCWSTR kIconGroup = MAKEINTRESOURCEW(14);
const LPCWSTR kManifest = MAKEINTRESOURCEW(24);

// The probe is looked for beside the test's own executable, so both must be built into one folder.
std::wstring probePath() {
  auto folder = executableFolder();
  return *wideFromUtf8(*folder) + L"\\resource_probe.exe";
}

// The probe mapped as an image for reading (never run).
class Probe {
 public:
  // LOAD_LIBRARY_AS_IMAGE_RESOURCE lays the file out by its sections without resolving imports or
  // running an entry point. That layout is what lets headers() and imports() add relative virtual
  // addresses straight to base(). A failed load leaves module_ null, and SetUp stops the test on
  // that.
  Probe() : module_(::LoadLibraryExW(probePath().c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~Probe() {
    if (module_) ::FreeLibrary(module_);
  }
  HMODULE module() const { return module_; }
  // The mapping's first byte (the low bits of the handle mark the kind).
  const BYTE* base() const { return reinterpret_cast<const BYTE*>(reinterpret_cast<ULONG_PTR>(module_) & ~ULONG_PTR{3}); }

  // The view points into the mapping and holds no copy, so it is good only while this Probe lives.
  // A resource that is not there gives an empty view.
  std::string_view resource(LPCWSTR type, LPCWSTR name) const {
    HRSRC found = ::FindResourceW(module_, name, type);
    if (found == nullptr) return {};
    HGLOBAL loaded = ::LoadResource(module_, found);
    return {static_cast<const char*>(::LockResource(loaded)), ::SizeofResource(module_, found)};
  }

  const IMAGE_NT_HEADERS64* headers() const {
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base());
    return reinterpret_cast<const IMAGE_NT_HEADERS64*>(base() + dos->e_lfanew);
  }

  // The DLLs that the image imports, by name.
  std::vector<std::string> imports() const {
    std::vector<std::string> names;
    const auto& directory = headers()->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // A zero address means that the image has no import table; without this return the walk would
    // start at base() and read the DOS header as a descriptor.
    if (directory.VirtualAddress == 0) return names;
    // The descriptors come without a count: one whose Name is zero ends them.
    for (auto entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base() + directory.VirtualAddress);
         entry->Name != 0; ++entry)
      names.emplace_back(reinterpret_cast<const char*>(base() + entry->Name));
    return names;
  }

 private:
  HMODULE module_;
};

#pragma pack(push, 2)
// The layout of an icon group resource (RT_GROUP_ICON), as documented.
struct IconGroupHeader {
  WORD reserved, type, count;
};
// Packed to 2 bytes, an entry takes 14; default alignment would pad it to 16 for the DWORD, and
// the entries after the first would be read from the wrong place.
struct IconGroupEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

class ResourcesTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests may use the probe without
  // checking the handle again.
  void SetUp() override { ASSERT_NE(probe.module(), nullptr) << "cannot map resource_probe.exe"; }
  Probe probe;
};

TEST_F(ResourcesTest, ManifestDeclaresOnlyTheCommonControls) {
  std::string_view manifest = probe.resource(kManifest, MAKEINTRESOURCEW(1));
  ASSERT_FALSE(manifest.empty());
  EXPECT_NE(manifest.find(R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")"), std::string_view::npos);
  EXPECT_NE(manifest.find(R"(publicKeyToken="6595b64144ccf1df")"), std::string_view::npos);
  for (std::string_view absent : {"requestedExecutionLevel", "trustInfo", "requireAdministrator", "highestAvailable"})
    EXPECT_EQ(manifest.find(absent), std::string_view::npos) << absent;
  std::size_t dependencies = 0;
  // Stepping one past each match keeps find from returning the same one for ever.
  for (std::size_t at = 0; (at = manifest.find("<dependentAssembly>", at)) != std::string_view::npos; ++at)
    ++dependencies;
  EXPECT_EQ(dependencies, 1u);
}

TEST_F(ResourcesTest, ManifestMakesTheProgramPerMonitorDpiAware) {
  std::string_view manifest = probe.resource(kManifest, MAKEINTRESOURCEW(1));
  EXPECT_NE(manifest.find("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2"),
            std::string_view::npos);
  EXPECT_NE(manifest.find("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>"),
            std::string_view::npos);
}

TEST_F(ResourcesTest, IconGroupHasSixImagesOf32BitsWithThe256OneAsPng) {
  std::string_view group = probe.resource(kIconGroup, MAKEINTRESOURCEW(1));
  ASSERT_GE(group.size(), sizeof(IconGroupHeader));
  IconGroupHeader header;
  std::memcpy(&header, group.data(), sizeof header);
  EXPECT_EQ(header.type, 1);
  ASSERT_EQ(header.count, 6);
  // For six images this is 6 + 6 * 14 = 90 bytes. The exact size, asserted first, keeps the loop's
  // copies inside the resource.
  ASSERT_EQ(group.size(), sizeof header + 6 * sizeof(IconGroupEntry));
  std::vector<int> sizes;
  for (int i = 0; i < header.count; ++i) {
    IconGroupEntry entry;
    std::memcpy(&entry, group.data() + sizeof header + i * sizeof entry, sizeof entry);
    // One byte cannot hold 256, so the format writes that width as 0.
    const int size = entry.width == 0 ? 256 : entry.width;
    sizes.push_back(size);
    EXPECT_EQ(entry.bitCount, 32) << size;
    std::string_view image = probe.resource(kIcon, MAKEINTRESOURCEW(entry.id));
    ASSERT_EQ(image.size(), entry.bytes) << size;
    const bool png = image.starts_with("\x89PNG\r\n\x1a\n");
    // Fails both ways: on a 256 image that is a bitmap and on a smaller one that is PNG.
    EXPECT_EQ(png, size == 256) << size << (png ? " is PNG" : " is a bitmap");
  }
  EXPECT_EQ(sizes, (std::vector<int>{256, 128, 64, 48, 32, 16}));
}

TEST_F(ResourcesTest, VersionInformationNamesTheProduct) {
  const std::wstring path = probePath();
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> data(size);
  ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, data.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // MAKELONG takes the low word first, so this is 0x00010000: major 1 in the high word, minor 0 in
  // the low.
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 1));  // 1.0
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);              // .0.0
  EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(0, 1));
  EXPECT_EQ(fixed->dwFileType, DWORD{VFT_APP});

  auto text = [&](const wchar_t* name) -> std::string {
    wchar_t* value = nullptr;
    UINT chars = 0;
    std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    // A missing or empty string becomes "(none)", which then shows in the failed comparison; the
    // check also keeps back() below from an empty view.
    if (!::VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &chars) || chars == 0)
      return "(none)";
    std::wstring_view found(value, chars);
    if (found.back() == L'\0') found.remove_suffix(1);
    return *utf8FromWide(found);
  };
  EXPECT_EQ(text(L"ProductName"), "Tarnwick");
  EXPECT_EQ(text(L"FileDescription"), "A tarnwick tool for Windows 10");
  EXPECT_EQ(text(L"ProductVersion"), "1.0.0");
  EXPECT_EQ(text(L"FileVersion"), "1.0.0");
}

TEST_F(ResourcesTest, ProgramIsGraphicalAndNeedsNoMinGWLibrary) {
  EXPECT_EQ(probe.headers()->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
  EXPECT_EQ(probe.headers()->FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
  auto imports = probe.imports();
  // With no names at all the loop below would pass without having checked anything.
  EXPECT_FALSE(imports.empty());
  for (const std::string& name : imports) {
    std::string lower;
    // DLL names may be written in either case, so they are lowered first: "LIBGCC_S_SEH-1.DLL" is
    // then caught by "libgcc".
    for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const char* mingw : {"libstdc++", "libgcc", "libwinpthread", "libssp"})
      EXPECT_EQ(lower.find(mingw), std::string::npos) << name << " would have to travel with the program";
  }
}

}  // namespace
}  // namespace tarnwick::platform::win32
