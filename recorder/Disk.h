#pragma once

// The simulated recorder's disk: a folder on the PC. Recorder paths are
// '\'-separated 8-bit (Windows-1252) names from the root; they are turned
// into paths inside the folder (UTF-8 names) and can never reach outside it.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace recorder {

constexpr size_t EntrySize = 114;
using RawEntry = std::array<uint8_t, EntrySize>;

enum : uint8_t { EntryTypeDirectory = 1, EntryTypeFile = 2 };

struct EntryStamp {
    int mjd, hour, minute, second;
};

// Values a test sends for one entry in place of its own.
struct EntryOverride {
    std::optional<uint8_t> attributes;
    std::optional<EntryStamp> stamp;
    std::optional<uint8_t> type;
    std::optional<uint64_t> size;
};

// How entries are laid out beyond their values.
struct EntryStyle {
    uint8_t folderAttributes = 0; // added to the attribute byte of every folder entry
    uint8_t nameFill = 0;         // the name field after the name's NUL, and the two unread bytes
};

class Disk {
public:
    void setRoot(const std::filesystem::path &root) { m_root = root; }
    const std::filesystem::path &root() const { return m_root; }

    // The PC path of a recorder path, or nothing for a path that is not
    // absolute or holds an empty, "." or ".." component, a '/' or a NUL.
    std::optional<std::filesystem::path> resolve(const std::string &recorderPath) const;

    // The directory's entries in the recorder's order: ".." first except in
    // the root, then the others by name. Nothing when it is not a directory.
    std::optional<std::vector<RawEntry>> list(const std::string &recorderPath) const;

    bool makeDirectory(const std::string &recorderPath) const;
    // A file, or a directory that holds nothing.
    bool remove(const std::string &recorderPath);

    void setAttributes(const std::string &recorderPath, uint8_t attributes);
    void setStamp(const std::string &recorderPath, EntryStamp stamp);
    // Overrides by recorder path; a folder's path followed by '\..' names its ".." entry.
    EntryOverride &overrideOf(const std::string &recorderPath) { return m_overrides[recorderPath]; }
    EntryStyle &style() { return m_style; }

private:
    RawEntry makeEntry(const std::string &name, const std::string &recorderPath,
                       const std::filesystem::directory_entry &entry) const;
    RawEntry dotDotEntry(const std::string &recorderPath) const;
    RawEntry laidOut(const std::string &wireName, uint8_t type, uint64_t size, EntryStamp stamp,
                     uint8_t attributes, const std::string &recorderPath) const;

    std::filesystem::path m_root;
    std::map<std::string, EntryOverride> m_overrides;
    EntryStyle m_style;
};

} // namespace recorder
