/*
 * Hands every caller one shared event, so subscribers and senders meet.
 */
#include "commands/CommandEvents.h"

Event<>& CommandExecuted()
{
    static Event<> event;
    return event;
}
