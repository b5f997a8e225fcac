// Interrupting a command from the terminal (Ctrl-C). The handler of SIGINT
// asks for an interruption; the long loops of the commands (reading games,
// the fits, the intervals, the simulation) call CheckInterrupt at points
// where stopping costs nothing, and the command aborts there with
// "interrupted" (see CommandAbort.h), its data as they were before it.
//
// Only a person at the terminal interrupts: unless interruption is enabled,
// SIGINT ends the program as it always did.
#ifndef ELORATE_INTERRUPT_H
#define ELORATE_INTERRUPT_H

// Makes SIGINT interrupt the running command instead of ending the
// program.
void EnableInterruption(bool fEnabled);

// For the handler of SIGINT (async-signal-safe): true when the signal was
// taken as an interruption; false when it must end the program, because
// interruption is not enabled or because the one before came less than a
// second ago (the user insists).
bool TakeInterruptSignal();

// Set while the line editor waits for a typed line: an interruption then
// stops no command (async-signal-safe to read).
void SetReadingLine(bool fReading);
bool ReadingLine();

// An interruption was asked for and the input has not been read again
// since (whether or not a check has already aborted a command for it).
bool InterruptPending();
// Throws CCommandAbort("interrupted") when an interruption was asked for
// and no check has thrown for it yet. Cheap: one atomic load when none was.
void CheckInterrupt();
// Marks the interruption asked for as acted on, as CheckInterrupt does;
// false when there was none or a check had already acted on it.
bool DeliverInterrupt();
// The interruption has had its effect: the terminal is read again.
void ClearInterrupt();

#endif
