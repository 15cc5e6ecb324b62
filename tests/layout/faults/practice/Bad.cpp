// Answer mode reaching past the drill's interfaces, and climbing out of its folder.
#include "../drill/SolvaretView.h"
#include "drill/Practice.h"
#include "drill/SolvaretView.h"
