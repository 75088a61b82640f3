#pragma once
// See looptap_connect_gate.cpp: the system sound capture's connection held for tests.

// A connection of the system sound's capture waits at `gate` now
// (SONVIA_TEST_LOOPTAP_CONNECT_GATE).
__attribute__((visibility("default"))) bool looptapConnectHeld(const char *gate);
// How many connections the system sound's capture has begun in this process.
__attribute__((visibility("default"))) int looptapConnections();
