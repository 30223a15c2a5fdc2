#pragma once

class Job;

/// Ends a job's file read: withdraws the job from the job queue when it is queued and closes its
/// open-file slot, leaving both marked as none.
void EndSoundFileRead(const Job* job, bool& queued, int& fileSlot);
