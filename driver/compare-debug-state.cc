/*
 * Defines one compare-debug state, initially off and with nothing recorded.
 */
#include "driver/compare-debug-state.h"

compare_debug_state compare_debug_mode;
