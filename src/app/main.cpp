#include "app/SolvaretApp.h"
#include "res/Resources.h"

// The one application object, constructed before main() runs.
CSolvaretApp theApp;

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv, SolvaretResources());
}
