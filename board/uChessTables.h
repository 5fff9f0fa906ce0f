#pragma once

// Builds every process-wide lookup table in start-up order. Safe to call more than once.
void InitChessTables();
