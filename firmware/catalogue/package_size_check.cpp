/*
 * Measures what an archive inflates to by reading each entry through one scratch buffer and
 * keeping only byte counts. An entry passes its announced size first and then its real one, while
 * a running total spans the whole archive. The first breach or read error ends the check.
 */
#include "package_size_check.h"

#include <zip.h>

#include <memory>
#include <vector>

namespace {
struct ArchiveCloser {
    // The archive is only read, so it is discarded rather than closed with a write-back.
    void operator()(zip_t* z) const { zip_discard(z); }
};
// Closes an entry at the end of its loop pass, before the archive it belongs to is discarded.
struct EntryCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
}  // namespace

bool CheckPackageUnpackedSize(const std::string& archive, uint64_t entryMax, uint64_t totalMax, std::string* error)
{
    int err = 0;
    // ZIP_CHECKCONS makes libzip compare the local headers with the central directory and refuse
    // an archive where they disagree.
    std::unique_ptr<zip_t, ArchiveCloser> z(zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err));
    if (!z) {
        *error = "the package is not a readable zip archive";
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    if (count < 0) {
        *error = "the package's entries cannot be read";
        return false;
    }
    std::vector<char> scratch(65536);
    uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(z.get(), index, 0);
        // libzip returns null when it cannot give a name; the messages below still need some text.
        const std::string entry = name ? name : "(unnamed)";
        zip_stat_t st;
        zip_stat_init(&st);
        // The announced size first (cheap), then what the entry really inflates to.
        if (zip_stat_index(z.get(), index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && st.size > entryMax) {
            *error = "the entry " + entry + " unpacks to more than " + std::to_string(entryMax) + " bytes";
            return false;
        }
        std::unique_ptr<zip_file_t, EntryCloser> in(zip_fopen_index(z.get(), index, 0));
        if (!in) {
            *error = "the entry " + entry + " cannot be read";
            return false;
        }
        uint64_t size = 0;
        for (;;) {
            const zip_int64_t got = zip_fread(in.get(), scratch.data(), scratch.size());
            if (got < 0) {
                *error = "the entry " + entry + " is damaged";
                return false;
            }
            if (got == 0) break;
            // Counted per chunk, so an oversized entry is given up at most one 64 KiB buffer past
            // its limit. An entry of exactly entryMax bytes passes.
            size += static_cast<uint64_t>(got);
            total += static_cast<uint64_t>(got);
            if (size > entryMax) {
                *error = "the entry " + entry + " unpacks to more than " + std::to_string(entryMax) + " bytes";
                return false;
            }
            if (total > totalMax) {
                *error = "the package unpacks to more than " + std::to_string(totalMax) + " bytes";
                return false;
            }
        }
    }
    // An archive without entries also gets here and passes.
    return true;
}
