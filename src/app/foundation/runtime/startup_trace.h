#pragma once

// Start-up steps for the start-up benchmark: when VELMORA_STARTUP_TRACE names a file, each
// step appends "<step> <monotonic ns> <resident kB>" to it, once per step. Without the
// variable a mark costs one branch; nothing is ever written.
void vlStartupMark(const char *step);
