// BuildRecordsView on a records file of arbitrary bytes: either the view of
// every line, one entry per line, with the file left as it was, or (when any
// line is damaged) the two tampered lines with the file moved aside whole.
#include "FuzzCheck.h"
#include "Records.h"
#include "RecordsView.h"
#include "Reference.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path WorkDir;

void RemoveWorkDir()
{
    std::error_code ec;
    fs::current_path(fs::temp_directory_path(), ec);
    fs::remove_all(WorkDir, ec);
}

std::string FileContents(const char* name = RecordsFileName)
{
    std::string data;
    if (std::FILE* f = std::fopen(name, "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
        std::fclose(f);
    }
    return data;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The records file lives in the current directory: work in a fresh one,
    // in memory where the system offers it, and never in the directory the
    // run starts in (a source tree, perhaps). It is removed at the end; only
    // a run stopped by a finding leaves it behind, empty.
    const fs::path base =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::random_device rd;
    do {
        WorkDir = base / ("tonvell-fuzz-" + std::to_string(rd()));
    } while (!fs::create_directory(WorkDir));
    fs::current_path(WorkDir);
    std::atexit(RemoveWorkDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes = AsText(data, size);
    if (std::FILE* f = std::fopen(RecordsFileName, "wb")) {
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    FUZZ_CHECK(FileContents() == bytes, "could not write the records file");

    std::vector<std::string> expected;
    bool damaged = false;
    for (std::string_view line : ref::SplitLines(bytes)) {
        std::optional<std::string> text = ref::FormatRecord(line);
        if (!text) {
            damaged = true;
            break;
        }
        expected.push_back(*text);
    }

    std::vector<std::string> view;
    try {
        view = RecordsViewLines();
    } catch (const std::exception& e) {
        FUZZ_CHECK(false, std::string("BuildRecordsView threw: ") + e.what());
    }

    const bool exists = fs::exists(RecordsFileName);
    if (damaged) {
        FUZZ_CHECK((view == std::vector<std::string>{TamperedLine1, TamperedLine2}),
                   "damaged file not reset: '" + std::string(bytes) + "'");
        FUZZ_CHECK(!exists, "damaged file left behind");
        FUZZ_CHECK(FileContents(DamagedRecordsName(1).c_str()) == bytes,
                   "damaged file not kept aside whole");
        std::remove(DamagedRecordsName(1).c_str());
    } else {
        FUZZ_CHECK(view == expected, "view differs for '" + std::string(bytes) + "'");
        FUZZ_CHECK(exists && FileContents() == bytes, "good file changed");
    }

    // Read again from the same bytes, the view itself holds the same lines,
    // each without the line feed that ends a record's display text, and
    // treats the file alike.
    if (std::FILE* f = std::fopen(RecordsFileName, "wb")) {
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    TTextLines text;
    try {
        text = BuildRecordsView();
    } catch (const std::exception& e) {
        FUZZ_CHECK(false, std::string("BuildRecordsView threw: ") + e.what());
    }
    FUZZ_CHECK(text.size() == view.size(), "records text has another number of lines");
    for (size_t i = 0; i < view.size() && i < text.size(); ++i) {
        std::string_view entry = view[i];
        if (!damaged && !entry.empty() && entry.back() == '\n') entry.remove_suffix(1);
        FUZZ_CHECK(text[i] == entry, "records text differs in line " + std::to_string(i));
    }
    FUZZ_CHECK(fs::exists(RecordsFileName) == exists, "records text treats the file otherwise");
    FUZZ_CHECK(fs::exists(DamagedRecordsName(1)) == damaged,
               "records text keeps a damaged file otherwise");
    std::remove(RecordsFileName);
    std::remove(DamagedRecordsName(1).c_str());
    return 0;
}
