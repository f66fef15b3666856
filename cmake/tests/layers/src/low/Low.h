/*
 * Declares the low layer's one function, which High calls.
 */
#pragma once
int Low();
