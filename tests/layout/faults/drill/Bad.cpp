// A drill source that reaches into answer mode.
#include "drill/Practice.h"
#include "practice/AnswerMode.h"
