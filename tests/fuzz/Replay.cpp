// A fuzz target as an ordinary test: it reads its seeds and every input that once made it fail.
//
//     replay_<target> <folder of failures> [<folder to write the seeds to>]

#include "fuzz/FuzzTarget.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc < 2) {
        return 2;
    }

    int number = 0;
    for (const std::string& seed : Vyr::Fuzz::Seeds()) {
        Vyr::Fuzz::Run(seed);
        if (argc > 2) {
            std::ofstream(fs::path(argv[2]) / ("seed-" + std::to_string(number++)), std::ios::binary) << seed;
        }
    }

    std::error_code noFailuresYet;
    for (const fs::path& path : fs::directory_iterator(argv[1], noFailuresYet)) {
        std::cout << path.string() << std::endl;
        std::ifstream file(path, std::ios::binary);
        Vyr::Fuzz::Run(std::string(std::istreambuf_iterator<char>(file), {}));
    }
}
