// Only ViewOptions.cpp may include the drill's view.
#include "drill/SolvaretView.h"
#include "settings/Settings.h"
