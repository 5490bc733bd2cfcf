// Table layout (being built).
#include "rules/game_state.h"
