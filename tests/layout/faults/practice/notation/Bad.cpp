// Standard notation may implement the drill's interface, not reach into its view.
#include "drill/SolvaretView.h"
#include "drill/StaffNotation.h"
#include "kbgm/KBGM.h"
