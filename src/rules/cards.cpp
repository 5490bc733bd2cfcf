// Card rules (being built).
#include "rules/card_module.h"
