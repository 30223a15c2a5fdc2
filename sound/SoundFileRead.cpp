/*
 * Clean-up for jobs that read sound files: it resets the caller's flag and slot through
 * references, so a repeated call does nothing.
 */
#include "sound/SoundFileRead.h"

#include "core/files/FileSlots.h"
#include "core/registry/ServiceTable.h"
#include "core/time/JobQueue.h"

void EndSoundFileRead(const Job* job, bool& queued, int& fileSlot)
{
    if (queued)
        if (JobQueue* jobs = GetService<JobQueue>(EService_JobQueue))
            jobs->Withdraw(job);
    queued = false;
    if (fileSlot != kNoFileSlot)
        FileSlotClose(fileSlot);
    fileSlot = kNoFileSlot;
}
