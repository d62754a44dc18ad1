#include "barvane_app.h"

int main(int argc, char** argv) {
    return shell::RunBarvane(argc, argv);
}
