// SPDX-License-Identifier: GPL-3.0-or-later
// The window program, started by `linkwerk` when no batch work is asked for.
#include "app/app.h"

int main(int argc, char** argv) {
    return linkwerk::app::run(argc, argv);
}
