// Runs a fuzz target over files instead of generated inputs: every file named on the command line,
// and every file inside a named folder (in name order), goes once through LLVMFuzzerTestOneInput.
// This lets CTest replay the committed corpora with any compiler, without libFuzzer. Messages go to
// file descriptor 2 itself, since a target may take the stdio streams over.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);

    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const fs::path path(argv[i]);
        if (fs::is_directory(path)) {
            for (const auto& entry : fs::recursive_directory_iterator(path))
                if (entry.is_regular_file())
                    inputs.push_back(entry.path());
        } else if (fs::is_regular_file(path)) {
            inputs.push_back(path);
        } else {
            dprintf(2, "no such file or folder: %s\n", argv[i]);
            return 2;
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        dprintf(2, "no inputs to replay\n");
        return 2;
    }

    for (const fs::path& path : inputs) {
        std::ifstream file(path, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // A copy of exactly the input's size, so that a read past its end is caught under ASan.
        std::vector<std::uint8_t> input(bytes.begin(), bytes.end());
        dprintf(2, "replaying %s (%zu bytes)\n", path.string().c_str(), input.size());
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    dprintf(2, "replayed %zu inputs\n", inputs.size());
    return 0;
}
