// The statistics read's peak memory and time on a records file of one very
// long line, against a file of the same size made of ordinary lines, each
// read in a fresh process so that each peak is the read's own.
//
// Usage: bench_stats_memory [MEGABYTES]   (200 unless given)
#include "Records.h"
#include "Stats.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// `size` bytes of records: ordinary lines; one line of questions and answers;
// one line of 100 questions and 100 answers, each number written with a
// long run of leading zeros (a line every reader counts whole); or spaces
// (damaged from the first line).
void Write(const char* kind, size_t size)
{
    std::ofstream out(RecordsFileName, std::ios::binary);
    const std::string_view k = kind;
    std::string piece;
    size_t done = 0;
    const auto put = [&](const std::string& s, size_t upTo) {
        while (done + s.size() <= upTo) {
            out.write(s.data(), static_cast<std::streamsize>(s.size()));
            done += s.size();
        }
    };
    if (k == "lines") {
        put("5 4 2 7 1 = 5 4 2 6 1 : 0\r\n", size);
    } else if (k == "line") {
        std::string run;
        for (int i = 0; i < 512; ++i) run += std::to_string(i % 15) + ' ';
        put(run, size / 2);
        put("= ", done + 2);
        put(run, size - 8);
        out << ": 1\r\n";
    } else if (k == "zeros") {
        const std::string zeros(4096, '0');
        for (int half = 0; half < 2; ++half) {
            for (int i = 0; i < 100; ++i) {
                const size_t upTo = done + size / 200 - 4;
                put(zeros, upTo);
                put("0", upTo);
                out << (i % 15) << ' ';
                done += std::to_string(i % 15).size() + 1;
            }
            if (half == 0) {
                out << "= ";
                done += 2;
            }
        }
        out << ": 1\r\n";
    } else {
        put(std::string(4096, ' '), size);
    }
}

// One read in a child process: prints its time and the child's peak.
void Measure(const char* kind)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const auto start = std::chrono::steady_clock::now();
        const TStatsReport r = ReadStats();
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        std::printf("%-6s %8.2f s  peak %8.1f MiB (%.1f MiB before the read)  attempts %lld, "
                    "end %d at line %lld\n",
                    kind, s, after.ru_maxrss / 1024.0, before.ru_maxrss / 1024.0,
                    static_cast<long long>(r.All.Attempts), static_cast<int>(r.End),
                    static_cast<long long>(r.DamagedLine));
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

}  // namespace

int main(int argc, char** argv)
{
    const size_t mb = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
    const fs::path dir =
        fs::temp_directory_path() / ("tonvell-bench-stats-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    std::printf("ReadStats on %zu MB records files (each in a fresh process):\n", mb);
    for (const char* kind : {"lines", "line", "zeros", "spaces"}) {
        Write(kind, mb << 20);
        Measure(kind);
    }
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return 0;
}
