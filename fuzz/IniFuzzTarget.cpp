// Fuzz target of the INI reader, which an elevated process runs over the user's INI files and the
// machine's machine.ini: any bytes, read as an INI file through the layer's reader and Windows'
// profile calls with buffers of every size that matters, changed in one key, saved and read again,
// then read as machine.ini. A saved file whose other values read back otherwise than before, or
// anything the sanitizers see, is a finding.
#include "FuzzMachine.h"

#include "platform/IniFile.h"
#include "platform/Machine.h"
#include "platform/Text.h"
#include "platform/Windows.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <utility>

namespace {

const wchar_t kInput[] = L"C:\\input.ini";
const wchar_t kAddedSection[] = L"FuzzAdded";
const wchar_t kAddedKey[] = L"Key";
// Buffers of every size that matters: none to speak of, a cut one and a whole one.
const DWORD kBufferSizes[] = {1, 2, 7, 4096};

std::filesystem::path g_root;

void Finding(const char* what)
{
    fprintf(stderr, "%s\n", what);
    abort();
}

void Write(const std::filesystem::path& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Every value the file gives, by section and key as it lists them.
std::map<std::pair<std::wstring, std::wstring>, std::wstring> Values(const platform::IniFile& ini)
{
    std::map<std::pair<std::wstring, std::wstring>, std::wstring> values;
    for (const std::wstring& section : ini.Sections())
        for (const std::wstring& key : ini.Keys(section))
            values[{section, key}] = ini.Get(section, key, L"");
    return values;
}

// What Windows' profile calls give of the file, into buffers of each size.
void ReadThroughProfileCalls()
{
    for (const DWORD size : kBufferSizes) {
        std::wstring buffer(size, L'#');
        const DWORD names = GetPrivateProfileSectionNamesW(buffer.data(), size, kInput);
        if (names >= size)
            Finding("the section names ran past their buffer");
        for (const wchar_t* name = buffer.c_str(); size > 1 && *name; name += wcslen(name) + 1) {
            std::wstring section(size, L'#');
            if (GetPrivateProfileSectionW(name, section.data(), size, kInput) >= size)
                Finding("a section ran past its buffer");
            std::wstring value(size, L'#');
            if (GetPrivateProfileStringW(name, nullptr, L"", value.data(), size, kInput) >= size)
                Finding("the keys ran past their buffer");
            (void)GetPrivateProfileIntW(name, value.c_str(), 7, kInput);
            if (name + wcslen(name) + 1 >= buffer.c_str() + size)
                break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_root = MakeFuzzMachine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path input = g_root / "drive_c" / "input.ini";
    Write(input, data, size);
    ReadThroughProfileCalls();

    platform::IniFile ini(input.string());
    if (ini.Error() != 0)
        Finding("a plain file of the fuzzer's size could not be read");
    auto expected = Values(ini);
    ini.Set(kAddedSection, kAddedKey, L"value");
    if (!ini.Save())
        Finding("a file that was read could not be saved");
    const platform::IniFile saved(input.string());
    auto found = Values(saved);
    if (saved.Get(kAddedSection, kAddedKey, L"") != L"value")
        Finding("a value set and saved does not read back");
    for (auto* values : {&expected, &found})
        for (auto entry = values->begin(); entry != values->end();)
            entry = platform::EqualsIgnoringCase(entry->first.first, kAddedSection) ? values->erase(entry) : ++entry;
    if (found != expected)
        Finding("the values a write did not change read back otherwise");

    // The same bytes as the machine's description; then the machine as it was.
    Write(g_root / "machine.ini", data, size);
    platform::ReloadMachine();
    const platform::MachineDescription& machine = platform::Machine();
    for (const platform::DriveInfo& drive : machine.drives)
        if (drive.folder != machine.root && drive.folder.compare(0, machine.root.size() + 1, machine.root + "/") != 0)
            Finding("a drive of machine.ini leads out of the machine");
    std::filesystem::remove(g_root / "machine.ini");
    platform::ReloadMachine();
    return 0;
}
