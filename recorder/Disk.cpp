#include "Disk.h"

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
    mjd = std::clamp(mjd, 0, 0xFFFF);
    return {mjd, local.tm_hour, local.tm_min, std::min(local.tm_sec, 59)};
}

RawEntry entryOf(const std::string &latin1Name, uint8_t type, uint64_t size, EntryStamp stamp,
                 uint8_t attributes) {
    RawEntry e{};
    put16(e.data(), uint32_t(stamp.mjd));
    e[2] = uint8_t(stamp.hour);
    e[3] = uint8_t(stamp.minute);
    e[4] = uint8_t(stamp.second);
    e[5] = type;
    put32(e.data() + 6, uint32_t(size >> 32));
    put32(e.data() + 10, uint32_t(size));
    std::memcpy(e.data() + 14, latin1Name.data(), std::min<size_t>(latin1Name.size(), 94));
    put32(e.data() + 110, uint32_t(attributes) << 24);
    return e;
}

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

} // namespace

std::string latin1ToUtf8(const std::string &text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool utf8ToLatin1(const std::string &text, std::string &out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = text[i];
        if (c < 0x80) {
            out += char(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
            out += char(((c & 0x03) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F));
        } else {
            return false;
        }
    }
    return true;
}

std::optional<fs::path> Disk::resolve(const std::string &recorderPath) const {
    if (recorderPath.empty() || recorderPath[0] != '\\')
        return std::nullopt;
    fs::path path = m_root;
    if (recorderPath == "\\")
        return path;
    for (const std::string &part : components(recorderPath)) {
        if (part.empty() || part == "." || part == ".." ||
            part.find_first_of(std::string("/\0", 2)) != std::string::npos)
            return std::nullopt;
        path /= latin1ToUtf8(part);
    }
    return path;
}

RawEntry Disk::makeEntry(const std::string &name, const std::string &recorderPath,
                         const fs::directory_entry &entry) const {
    struct stat st {};
    const bool statted = ::stat(entry.path().c_str(), &st) == 0;
    const bool isDir = statted && S_ISDIR(st.st_mode);
    EntryStamp stamp = stampOf(statted ? st.st_mtime : 0);
    if (const auto it = m_stamps.find(recorderPath); it != m_stamps.end())
        stamp = it->second;
    uint8_t attributes = 0;
    if (const auto it = m_attributes.find(recorderPath); it != m_attributes.end())
        attributes = it->second;
    return entryOf(name, isDir ? EntryTypeDirectory : EntryTypeFile,
                   isDir || !statted ? 0 : uint64_t(st.st_size), stamp, attributes);
}

std::optional<std::vector<RawEntry>> Disk::list(const std::string &recorderPath) const {
    const auto dir = resolve(recorderPath);
    std::error_code ec;
    if (!dir || !fs::is_directory(*dir, ec))
        return std::nullopt;
    const std::string prefix = recorderPath == "\\" ? recorderPath : recorderPath + "\\";
    std::vector<std::pair<std::string, RawEntry>> named;
    for (fs::directory_iterator it(*dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name;
        // A name the wire cannot carry is not shown rather than shown wrong.
        if (!utf8ToLatin1(it->path().filename().string(), name))
            continue;
        named.emplace_back(name, makeEntry(name, prefix + name, *it));
    }
    std::sort(named.begin(), named.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<RawEntry> entries;
    entries.reserve(named.size() + 1);
    if (recorderPath != "\\")
        entries.push_back(entryOf("..", EntryTypeDirectory, 0, stampOf(std::time(nullptr)), 0));
    for (auto &[name, entry] : named)
        entries.push_back(entry);
    return entries;
}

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
    if (!path || recorderPath == "\\" || !fs::exists(fs::symlink_status(*path, ec)))
        return false;
    if (fs::is_directory(*path, ec) && !fs::is_empty(*path, ec))
        return false;
    if (!fs::remove(*path, ec))
        return false;
    m_attributes.erase(recorderPath);
    m_stamps.erase(recorderPath);
    return true;
}

void Disk::setAttributes(const std::string &recorderPath, uint8_t attributes) {
    m_attributes[recorderPath] = attributes;
}

void Disk::setStamp(const std::string &recorderPath, EntryStamp stamp) {
    m_stamps[recorderPath] = stamp;
}

} // namespace recorder
