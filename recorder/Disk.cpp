/*
 * Presents a host folder as the recorder's disk. Listing, making and removing first turn a
 * backslash path into a host path below the root, and give up if it is malformed. A listing then
 * lays out each file or folder as a fixed-size binary entry, where overrides and the shared style
 * alter the real values. Overrides are keyed by the recorder path as text, so the path must be
 * spelled just as the listing builds it.
 */
#include "Disk.h"

#include "CodePage.h"
#include "Wire.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace recorder {
namespace {

EntryStamp stampOf(time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    int mjd = makeMjd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // The day number goes into a 16-bit field, so dates outside its range are held at the nearest
    // end.
    mjd = std::clamp(mjd, 0, 0xFFFF);
    // tm_sec can be 60 in a leap second.
    return {mjd, local.tm_hour, local.tm_min, std::min(local.tm_sec, 59)};
}

// Starts past the leading backslash: "\A\B" gives "A" and "B". A trailing backslash gives an empty
// last part, which resolve() refuses.
std::vector<std::string> components(const std::string &recorderPath) {
    std::vector<std::string> parts;
    size_t start = 1;
    while (start <= recorderPath.size()) {
        const size_t end = recorderPath.find('\\', start);
        parts.push_back(
            recorderPath.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parts;
}

// Before the name come 2 bytes of day, 3 of time, 1 of type and 8 of size, 14 in all. The name
// field ends at 108, and the two bytes up to the attributes get the fill byte too.
constexpr size_t NameOffset = 14;
constexpr size_t NameField = 94;
constexpr size_t AttributeOffset = 110;

} // namespace

RawEntry Disk::laidOut(const std::string &wireName, uint8_t type, uint64_t size, EntryStamp stamp,
                       uint8_t attributes, const std::string &recorderPath) const {
    if (const auto it = m_overrides.find(recorderPath); it != m_overrides.end()) {
        const EntryOverride &o = it->second;
        type = o.type.value_or(type);
        size = o.size.value_or(size);
        stamp = o.stamp.value_or(stamp);
        attributes = o.attributes.value_or(attributes);
    }
    // Tested after the overrides, so an entry whose type was overridden to directory gets the
    // folder bits as well.
    if (type == EntryTypeDirectory)
        attributes |= m_style.folderAttributes;
    RawEntry e{};
    put16(e.data(), uint32_t(stamp.mjd));
    e[2] = uint8_t(stamp.hour);
    e[3] = uint8_t(stamp.minute);
    e[4] = uint8_t(stamp.second);
    e[5] = type;
    // High half first: 5 GiB, 0x140000000, is stored as 1 and then 0x40000000.
    put32(e.data() + 6, uint32_t(size >> 32));
    put32(e.data() + 10, uint32_t(size));
    // A name of the field's whole length has no NUL.
    const size_t length = std::min(wireName.size(), NameField);
    std::memcpy(e.data() + NameOffset, wireName.data(), length);
    // The NUL is a byte left zero by the initialisation. A name of 5 bytes fills 14 to 18, the NUL
    // is 19, and the fill runs from 20 to 109.
    const size_t nul = length < NameField ? 1 : 0;
    std::fill(e.begin() + long(NameOffset + length + nul), e.begin() + long(AttributeOffset),
              m_style.nameFill);
    put32(e.data() + AttributeOffset, uint32_t(attributes) << 24);
    return e;
}

std::optional<fs::path> Disk::resolve(const std::string &recorderPath) const {
    if (recorderPath.empty() || recorderPath[0] != '\\')
        return std::nullopt;
    fs::path path = m_root;
    if (recorderPath == "\\")
        return path;
    for (const std::string &part : components(recorderPath)) {
        // A slash would add host folders within one part, and a NUL would cut the path short in
        // system calls. The length 2 is needed for the NUL to be in the search set.
        if (part.empty() || part == "." || part == ".." ||
            part.find_first_of(std::string("/\0", 2)) != std::string::npos)
            return std::nullopt;
        path /= windows1252ToUtf8(part);
    }
    return path;
}

RawEntry Disk::makeEntry(const std::string &name, const std::string &recorderPath,
                         const fs::directory_entry &entry) const {
    struct stat st {};
    // stat() follows links, so a link to a folder is listed as a directory. When it fails, as for
    // a dangling link, the entry is a file of size 0 stamped with time 0.
    const bool statted = ::stat(entry.path().c_str(), &st) == 0;
    const bool isDir = statted && S_ISDIR(st.st_mode);
    return laidOut(name, isDir ? EntryTypeDirectory : EntryTypeFile,
                   isDir || !statted ? 0 : uint64_t(st.st_size), stampOf(statted ? st.st_mtime : 0),
                   0, recorderPath);
}

RawEntry Disk::dotDotEntry(const std::string &recorderPath) const {
    return laidOut("..", EntryTypeDirectory, 0, stampOf(std::time(nullptr)), 0,
                   recorderPath + "\\..");
}

std::optional<std::vector<RawEntry>> Disk::list(const std::string &recorderPath) const {
    const auto dir = resolve(recorderPath);
    std::error_code ec;
    if (!dir || !fs::is_directory(*dir, ec))
        return std::nullopt;
    // The root already ends in a backslash; a second one would make keys that match no override.
    const std::string prefix = recorderPath == "\\" ? recorderPath : recorderPath + "\\";
    std::vector<std::pair<std::string, RawEntry>> named;
    for (fs::directory_iterator it(*dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name;
        // A name the wire cannot carry is not shown rather than shown wrong.
        if (!utf8ToWindows1252(it->path().filename().string(), name))
            continue;
        named.emplace_back(name, makeEntry(name, prefix + name, *it));
    }
    // Directory order is unspecified, so sorting by the recorder's bytes keeps listings
    // repeatable; ".." goes in front afterwards.
    std::sort(named.begin(), named.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<RawEntry> entries;
    entries.reserve(named.size() + 1);
    if (recorderPath != "\\")
        entries.push_back(dotDotEntry(recorderPath));
    for (auto &[name, entry] : named)
        entries.push_back(entry);
    return entries;
}

// Makes one level only: the parent must already be a directory, and an existing file or folder of
// that name is refused.
bool Disk::makeDirectory(const std::string &recorderPath) const {
    const auto path = resolve(recorderPath);
    std::error_code ec;
    if (!path || recorderPath == "\\" || fs::exists(*path, ec) ||
        !fs::is_directory(path->parent_path(), ec))
        return false;
    return fs::create_directory(*path, ec);
}

bool Disk::remove(const std::string &recorderPath) {
    const auto path = resolve(recorderPath);
    std::error_code ec;
    // symlink_status() looks at the link itself, so a dangling link can still be removed.
    if (!path || recorderPath == "\\" || !fs::exists(fs::symlink_status(*path, ec)))
        return false;
    if (fs::is_directory(*path, ec) && !fs::is_empty(*path, ec))
        return false;
    if (!fs::remove(*path, ec))
        return false;
    // Otherwise a new entry made later under this path would take on the old one's overrides.
    m_overrides.erase(recorderPath);
    return true;
}

// Creates the override if there is none. The path is not checked, so it can be set before the
// entry exists.
void Disk::setAttributes(const std::string &recorderPath, uint8_t attributes) {
    m_overrides[recorderPath].attributes = attributes;
}

void Disk::setStamp(const std::string &recorderPath, EntryStamp stamp) {
    m_overrides[recorderPath].stamp = stamp;
}

} // namespace recorder
