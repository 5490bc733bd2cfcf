// The computer players (being built).
#include "game/velmo_ai.h"
