#include "FolderCache.h"

#include "HostNames.h"

#include "platform/ChangeWatch.h"
#include "platform/Machine.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace platform::files {

namespace {

constexpr uint32_t kEntryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t kFolderEvents = kEntryEvents | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;
// Folders kept at once; past it all is forgotten and walked again as needed.
constexpr size_t kKeptFolders = 1024;

struct Kept {
    std::shared_ptr<Descriptor> folder;
    std::vector<FolderStep> walk;
    std::vector<std::pair<int, std::string>> steps;  // each folder's watch and the name taken, as a key
    int watch;
};

// Folders with more names are not indexed: they are asked each time.
constexpr size_t kIndexedNames = 65536;
// Indexes kept at once; past it all are forgotten and read again as needed.
constexpr size_t kKeptIndexes = kKeptFolders;

// A folder's host names with their types as the folder lists them (DT_UNKNOWN where a report did
// not tell), found by their keys (CaseKey): one table, so that a name made costs one look-up and
// one insertion however many names the folder holds.
struct Index {
    struct Entry {
        std::string name;
        unsigned char type;
    };
    // The names of one key in byte order: one, but where names differ only in case.
    using Alike = std::vector<Entry>;
    std::unordered_map<std::string, Alike> byKey;
    size_t names = 0;
    unsigned long changes = 0;  // names that came or went since it was read

    void Add(const std::string& name, unsigned char type) { Add(name, CaseKey(name), type); }
    void Add(const std::string& name, const std::string& key, unsigned char type)
    {
        Alike& alike = byKey[key];
        const auto place = std::lower_bound(alike.begin(), alike.end(), name,
                                            [](const Entry& entry, const std::string& n) { return entry.name < n; });
        if (place != alike.end() && place->name == name) {
            place->type = type;
            return;
        }
        alike.insert(place, Entry {name, type});
        ++names;
    }
    void Remove(const std::string& name, const std::string& key)
    {
        const auto alike = byKey.find(key);
        if (alike == byKey.end())
            return;
        Alike& entries = alike->second;
        const auto entry = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == name; });
        if (entry == entries.end())
            return;
        entries.erase(entry);
        --names;
        if (entries.empty())
            byKey.erase(alike);
    }
    // The entry of that very name, else the first of its key; null when none.
    Entry* Find(const std::string& name, const std::string& key)
    {
        const auto alike = byKey.find(key);
        if (alike == byKey.end())
            return nullptr;
        for (Entry& entry : alike->second)
            if (entry.name == name)
                return &entry;
        return &alike->second.front();
    }
};

struct KeptBits {
    ino_t inode;
    timespec born;
    std::optional<DWORD> bits;
};
// A folder's entries' attribute bits, and a count of the changes reported, so that bits read while
// a change came are not kept.
struct Attributes {
    std::unordered_map<std::string, KeptBits> entries;
    unsigned long changes = 0;
};

std::mutex g_mutex;
std::unordered_map<std::string, Kept> g_kept;
std::unordered_map<int, std::vector<std::string>> g_keptThrough;  // by watch: what may be kept through it
std::unordered_map<int, Index> g_indexes;                          // by watch
std::unordered_map<int, Attributes> g_attributes;                  // by watch
std::unordered_set<int> g_watches;                                 // every watch of ours
std::unordered_set<int> g_areaWatches;                             // those of the areas' own folders
std::atomic<unsigned long> g_readings {0};

void ForgetAll()
{
    for (const int watch : g_watches)
        if (!g_areaWatches.count(watch))
            ChangeWatch::Shared().Unwatch(watch);
    g_kept.clear();
    g_keptThrough.clear();
    g_indexes.clear();
    g_attributes.clear();
    g_watches.clear();
    g_areaWatches.clear();
}

// Drops what was kept through the folder: everything, or only what took the entry of that key.
void Drop(int watch, const std::string* entryKey)
{
    const auto through = g_keptThrough.find(watch);
    if (through == g_keptThrough.end())
        return;
    std::vector<std::string>& keys = through->second;
    keys.erase(std::remove_if(keys.begin(), keys.end(),
                              [&](const std::string& key) {
                                  const auto kept = g_kept.find(key);
                                  if (kept == g_kept.end())
                                      return true;
                                  const bool taken = !entryKey || std::any_of(kept->second.steps.begin(), kept->second.steps.end(),
                                                                          [&](const auto& step) {
                                                                              return step.first == watch && step.second == *entryKey;
                                                                          });
                                  if (taken)
                                      g_kept.erase(kept);
                                  return taken;
                              }),
               keys.end());
}

void NoteChange(int watch, uint32_t event, const char* name)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (watch < 0) {
        ForgetAll();
        return;
    }
    if (!g_watches.count(watch))
        return;
    if (event & kFolderGone) {
        Drop(watch, nullptr);
        g_indexes.erase(watch);
        g_attributes.erase(watch);
        if (event & IN_IGNORED)
            g_watches.erase(watch);
        return;
    }
    if (!*name)
        return;
    const std::string entry(name);
    if (const auto attributes = g_attributes.find(watch); attributes != g_attributes.end()) {
        ++attributes->second.changes;
        attributes->second.entries.erase(entry);
    }
    if (!(event & kEntryEvents))
        return;
    const std::string key = CaseKey(entry);
    Drop(watch, &key);
    const auto index = g_indexes.find(watch);
    if (index == g_indexes.end())
        return;
    ++index->second.changes;
    if (!(event & (IN_CREATE | IN_MOVED_TO)))
        index->second.Remove(entry, key);
    else if (index->second.names < kIndexedNames)
        index->second.Add(entry, key, (event & IN_ISDIR) ? DT_DIR : DT_UNKNOWN);
    else
        g_indexes.erase(index);
}

// Calls each with every entry's name and type.
template <typename Each> bool ReadFolder(int folderFd, Each each)
{
    ++g_readings;
    const int fd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    while (const dirent* entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            each(entry->d_name, entry->d_type);
    closedir(dir);
    return true;
}

} // namespace

int WatchFolder(int folderFd)
{
    static std::once_flag listening;
    std::call_once(listening, [] { ChangeWatch::Shared().Listen(NoteChange); });
    const int watch = ChangeWatch::Shared().Watch(PathOf(folderFd), kFolderEvents);
    if (watch >= 0) {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_watches.insert(watch);
    }
    return watch;
}

int WatchFolder(const Descriptor& folder)
{
    std::atomic<int>& kept = folder.KeptWatch();
    const int watch = kept.load(std::memory_order_relaxed);
    {
        // A watch that ended (its folder removed, the queue overflowed, a fork) is one no more.
        std::lock_guard<std::mutex> lock(g_mutex);
        if (watch >= 0 && g_watches.count(watch))
            return watch;
    }
    const int fresh = WatchFolder(folder.Fd());
    kept.store(fresh, std::memory_order_relaxed);
    return fresh;
}

std::shared_ptr<Descriptor> KeptFolder(const std::string& key, int& watch, std::vector<FolderStep>* steps)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto kept = g_kept.find(key);
    if (kept == g_kept.end())
        return nullptr;
    watch = kept->second.watch;
    if (steps)
        *steps = kept->second.walk;
    return kept->second.folder;
}

void KeepFolder(const std::string& key, std::shared_ptr<Descriptor> folder, std::vector<FolderStep> steps, int watch)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // A watch ended meanwhile (its folder removed) leaves nothing to keep.
    if (!g_watches.count(watch) || std::any_of(steps.begin(), steps.end(), [](const FolderStep& step) {
            return !g_watches.count(step.watch);
        }))
        return;
    if (g_kept.size() >= kKeptFolders)
        ForgetAll();
    Kept kept {std::move(folder), steps, {}, watch};
    for (const FolderStep& step : steps) {
        kept.steps.emplace_back(step.watch, CaseKey(step.name));
        g_keptThrough[step.watch].push_back(key);
    }
    if (!steps.empty())
        g_areaWatches.insert(steps.front().watch);
    g_keptThrough[watch].push_back(key);
    g_kept[key] = std::move(kept);
}

bool FindEntry(int folderFd, int watch, const std::string& name, std::string& found, unsigned char& type,
               unsigned long* changes)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (watch < 0 || !g_watches.count(watch))
        return false;
    auto index = g_indexes.find(watch);
    if (index == g_indexes.end()) {
        // The folder is watched already: a name that comes while it is read is read, reported, or
        // both, and the reports are applied in order after the reading.
        Index names;
        bool small = true;
        if (!ReadFolder(folderFd, [&](const char* entry, unsigned char entryType) {
                small = small && names.names < kIndexedNames;
                if (small)
                    names.Add(entry, entryType);
            }) ||
            !small)
            return false;
        if (g_indexes.size() >= kKeptIndexes)
            g_indexes.clear();
        index = g_indexes.emplace(watch, std::move(names)).first;
    }
    found.clear();
    type = DT_UNKNOWN;
    if (changes)
        *changes = index->second.changes;
    if (const Index::Entry* entry = index->second.Find(name, CaseKey(name))) {
        found = entry->name;
        type = entry->type;
    }
    return true;
}

bool KnownMissing(int watch, const std::string& name)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto index = g_indexes.find(watch);
    if (index == g_indexes.end() || !g_watches.count(watch))
        return false;
    const Index::Entry* entry = index->second.Find(name, CaseKey(name));
    return !entry || entry->name != name;
}

void NoteEntryType(int watch, const std::string& name, unsigned char type, unsigned long changes)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto index = g_indexes.find(watch);
    if (index == g_indexes.end() || index->second.changes != changes)
        return;
    if (Index::Entry* entry = index->second.Find(name, CaseKey(name)); entry && entry->name == name)
        entry->type = type;
}

std::string EntryIgnoringCase(int folderFd, int watch, const std::string& name)
{
    std::string found;
    unsigned char type = DT_UNKNOWN;
    if (FindEntry(folderFd, watch, name, found, type))
        return found;
    const std::string wanted = CaseKey(name);
    ReadFolder(folderFd, [&](const char* entry, unsigned char) {
        if ((found.empty() || entry < found) && CaseKey(entry) == wanted)
            found = entry;
    });
    return found;
}

std::string NameToMake(const Descriptor& folder, const std::string& name)
{
    // Every change reported so far, this process's own creates and renames among them, reaches the
    // index before it is asked.
    platform::Machine();
    std::string found;
    unsigned char type = DT_UNKNOWN;
    // The kept index answers without a look at the disk, where the folder has one.
    if (!FindEntry(folder.Fd(), WatchFolder(folder), name, found, type)) {
        struct stat st {};
        if (fstatat(folder.Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
            return name;
        found = EntryIgnoringCase(folder.Fd(), -1, name);
    }
    return found.empty() ? name : found;
}

unsigned long FolderReadings() { return g_readings; }

std::optional<DWORD> KeptAttributes(int watch, const char* name, ino_t inode, timespec born,
                                    const std::function<std::optional<DWORD>(bool& keep)>& read)
{
    unsigned long changes = 0;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_watches.count(watch)) {
            bool keep = false;
            return read(keep);
        }
        const Attributes& attributes = g_attributes[watch];
        const auto kept = attributes.entries.find(name);
        if (kept != attributes.entries.end() && kept->second.inode == inode && kept->second.born.tv_sec == born.tv_sec &&
            kept->second.born.tv_nsec == born.tv_nsec)
            return kept->second.bits;
        changes = attributes.changes;
    }
    bool keep = true;
    const std::optional<DWORD> bits = read(keep);
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto attributes = g_attributes.find(watch);
    if (keep && attributes != g_attributes.end() && attributes->second.changes == changes)
        attributes->second.entries[name] = KeptBits {inode, born, bits};
    return bits;
}

} // namespace platform::files
