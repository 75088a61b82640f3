#pragma once

// Makes SIGTERM, SIGINT and SIGHUP end the event loop the ordinary way
// (QCoreApplication::quit), so the program stops its audio and exits with code 0 instead of
// dying inside an audio callback. The handler only writes one byte to a pipe that the event
// loop watches. Call once, after the application object exists; false when the pipe or a
// handler cannot be set up.
bool quitOnTerminationSignals();
