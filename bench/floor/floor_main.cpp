#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "bench/bench_floor.h"

// The floor as a whole process, to time beside `cat` of the same files and the program itself:
//   bench_floor HEADER [D|I PREFIX DATA-FILE]...
// writes HEADER and a line, then the rows of each data file (I: with a TIME field), PREFIX before each
// row, to standard output.
int main(int argc, char** argv) {
    if (argc < 2 || (argc - 2) % 3 != 0) {
        return 2;
    }
    bench::FloorSink sink(STDOUT_FILENO);
    sink.Text(argv[1]);
    sink.Text("\n");
    for (int i = 2; i + 2 < argc; i += 3) {
        const bench::FloorFile file{argv[i + 2], std::string_view(argv[i]) == "I", argv[i + 1]};
        if (!bench::FloorRows(file, sink)) {
            return 1;
        }
    }
    return 0;
}
