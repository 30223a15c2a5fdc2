// Runs a fuzz target over every file of its seed corpus (files and folders given on the
// command line), so that the corpus is replayed as an ordinary test without libFuzzer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

namespace
{
bool ReplayFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A fresh allocation of exactly the file's size, so that an overread is caught.
    std::vector<uint8_t> exact(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
    return true;
}
}

int main(int argc, char** argv)
{
    size_t replayed = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i)
    {
        const fs::path root(argv[i]);
        std::error_code code;
        if (fs::is_directory(root, code))
        {
            for (const auto& entry : fs::recursive_directory_iterator(root, code))
            {
                if (entry.is_regular_file())
                {
                    ok = ReplayFile(entry.path()) && ok;
                    ++replayed;
                }
            }
        }
        else
        {
            ok = ReplayFile(root) && ok;
            ++replayed;
        }
    }
    if (replayed == 0)
    {
        std::fprintf(stderr, "no corpus files given\n");
        return 1;
    }
    std::printf("replayed %zu inputs\n", replayed);
    return ok ? 0 : 1;
}
