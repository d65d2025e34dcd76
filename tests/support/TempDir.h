#pragma once
// Runs a test inside a fresh empty directory, since the records file lives
// in the current directory.
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

class TempDir {
public:
    TempDir()
    {
        namespace fs = std::filesystem;
        old_ = fs::current_path();
        std::random_device rd;
        for (;;) {
            path_ = fs::temp_directory_path() / ("tonvell-test-" + std::to_string(rd()));
            if (fs::create_directory(path_)) break;
        }
        fs::current_path(path_);
    }
    ~TempDir()
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::current_path(old_, ec);
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    // The path of `name` in the directory.
    std::string File(const char* name) const { return (path_ / name).string(); }

private:
    std::filesystem::path old_, path_;
};

inline std::string ReadFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& name, const std::string& data)
{
    std::ofstream(name, std::ios::binary) << data;
}
