/*
 * High builds on the low layer, adding one to Low's result.
 */
#include "high/High.h"
int High() { return Low() + 1; }
