#include "cli.h"

#ifdef LINKWERK_WITH_APP
#include "app.h"
#endif

int main(int argc, char** argv) {
#ifdef LINKWERK_WITH_APP
    if (!linkwerk::cli::handles(argc, argv))
        return linkwerk::app::run(argc, argv);
#endif
    return linkwerk::cli::run(argc, argv);
}
