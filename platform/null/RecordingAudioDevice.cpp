/*
 * Turns every audio call into an entry of a shared call log instead of making sound. The audio
 * system creates a device, the device numbers the buffers it makes, and buffers, reverb and device
 * all hold the same log, which therefore outlives each of them. Stream buffers also write into a
 * RecordedStream, from which PlayPart collects the bytes that would have been heard and signals
 * the matching event. The log and each stream have a mutex of their own.
 */
#include "platform/null/RecordingAudioDevice.h"

#include "platform/host/HostSync.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace
{
// Indexed by EAudioCall, so the order must follow the enum; a new call needs an entry here and in
// kArgumentCounts.
constexpr const char* kCallNames[EAudioCall_Count] = {
    "CreateDevice", "CreateSampleBuffer", "DuplicateBuffer", "ReleaseBuffer", "Play", "Stop", "SetVolume",
    "SetPan", "SetFrequency", "Set3DMode", "Set3DPosition", "Set3DVelocity", "Set3DDistances",
    "AcquireResources", "ListenerPosition", "ListenerOrientation", "ListenerVelocity", "ListenerFactors",
    "Commit", "CreateReverb", "SetReverb", "ReleaseDevice", "CreateStreamBuffer", "SetCurrentPosition",
    "WriteStream"};

// How many arguments ToText prints for each call. The numbers must match what the Record calls
// pass: CreateSampleBuffer, the second entry, passes 5 values.
constexpr size_t kArgumentCounts[EAudioCall_Count] = {2, 5, 1, 0, 1, 0, 1, 1, 1, 1, 3, 3,
                                                      2, 0, 3, 6, 3, 3, 0, 0, 4, 0, 3, 1, 2};

class RecordingSoundBuffer : public SoundBuffer
{
public:
    RecordingSoundBuffer(std::shared_ptr<AudioCallLog> log, uint32_t id) : m_log(std::move(log)), m_id(id)
    {
        ++m_log->m_liveBuffers;
    }
    ~RecordingSoundBuffer() override
    {
        // Record locks the same mutex again, which works because it is recursive. Holding it over
        // both steps keeps the entry and the live count in agreement for others that take the
        // lock.
        std::lock_guard<std::recursive_mutex> hold(m_log->m_mutex);
        m_log->Record(EAudioCall_ReleaseBuffer, m_id);
        --m_log->m_liveBuffers;
    }
    uint32_t GetId() const { return m_id; }

    void Play(bool looping) override { m_log->Record(EAudioCall_Play, m_id, {looping ? 1.0 : 0.0}); }
    void Stop() override { m_log->Record(EAudioCall_Stop, m_id); }
    // One status serves all buffers of the log. Play and Stop do not change it here; it is
    // whatever m_channelStatus holds.
    uint32_t GetStatus() override { return m_log->m_channelStatus; }
    bool Restore() override { return true; }
    void SetVolume(int millibels) override { m_log->Record(EAudioCall_SetVolume, m_id, {double(millibels)}); }
    void SetPan(int pan) override { m_log->Record(EAudioCall_SetPan, m_id, {double(pan)}); }
    void SetFrequency(uint32_t hertz) override { m_log->Record(EAudioCall_SetFrequency, m_id, {double(hertz)}); }
    void Set3DMode(ESound3DMode mode) override { m_log->Record(EAudioCall_Set3DMode, m_id, {double(mode)}); }
    void Set3DPosition(float x, float y, float z) override { m_log->Record(EAudioCall_Set3DPosition, m_id, {x, y, z}); }
    void Set3DVelocity(float x, float y, float z) override { m_log->Record(EAudioCall_Set3DVelocity, m_id, {x, y, z}); }
    void Set3DDistances(float minimum, float maximum) override
    {
        m_log->Record(EAudioCall_Set3DDistances, m_id, {minimum, maximum});
    }
    bool AcquireResources() override
    {
        m_log->Record(EAudioCall_AcquireResources, m_id);
        return true;
    }

protected:
    std::shared_ptr<AudioCallLog> m_log;
    uint32_t m_id;
};

/// A stream buffer: writes go through staging memory into the shared RecordedStream.
class RecordingStreamBuffer final : public RecordingSoundBuffer
{
public:
    RecordingStreamBuffer(std::shared_ptr<AudioCallLog> log, uint32_t id, std::shared_ptr<RecordedStream> stream)
        : RecordingSoundBuffer(std::move(log), id), m_stream(std::move(stream))
    {
    }
    ~RecordingStreamBuffer() override
    {
        // Runs before the base destructor logs the release, and the stream's lock is given up in
        // between. From here on PlayPart answers false, while the log still keeps the stream and
        // its bytes for reading.
        std::lock_guard<std::mutex> hold(m_stream->m_mutex);
        m_stream->m_released = true;
    }
    bool SetCurrentPosition(uint32_t bytes) override
    {
        // The request is logged even when the position lies outside the buffer and the answer is
        // false. The position itself is not stored.
        m_log->Record(EAudioCall_SetCurrentPosition, m_id, {double(bytes)});
        return bytes < m_stream->m_data.size();
    }
    bool Lock(uint32_t offset, uint32_t bytes, SoundBufferRegion& out) override
    {
        // The offset is tested first so that the subtraction cannot wrap below zero. In a buffer
        // of 1000 bytes, offset 900 with 200 bytes is refused, as only 100 are left. A second Lock
        // before Unlock is refused too.
        if (offset >= m_stream->m_data.size() || bytes > m_stream->m_data.size() - offset || m_locked)
            return false;
        // Bytes the caller leaves unwritten reach the stream as 0xCD, so they can be told from the
        // zeros the stream starts with.
        m_staging.assign(bytes, 0xCD);
        m_lockedOffset = offset;
        m_locked = true;
        // A range never runs past the end and on from the start, so the second part is always
        // empty.
        out = SoundBufferRegion{m_staging.data(), bytes, nullptr, 0};
        return true;
    }
    void Unlock(const SoundBufferRegion& region) override
    {
        // A region that did not come from the current Lock is ignored, and the buffer stays
        // locked.
        if (!m_locked || region.m_first != m_staging.data())
            return;
        m_locked = false;
        // The caller may hand back fewer bytes than it locked, and only those are copied. More
        // than were locked are cut to the staging size, which Lock checked against the stream.
        const uint32_t bytes = std::min<uint32_t>(region.m_firstBytes, uint32_t(m_staging.size()));
        // Logged before the stream's mutex is taken, so this thread does not hold both locks at
        // once here.
        m_log->Record(EAudioCall_WriteStream, m_id, {double(m_lockedOffset), double(bytes)});
        std::lock_guard<std::mutex> hold(m_stream->m_mutex);
        std::memcpy(m_stream->m_data.data() + m_lockedOffset, m_staging.data(), bytes);
    }

private:
    std::shared_ptr<RecordedStream> m_stream;
    std::vector<uint8_t> m_staging;
    uint32_t m_lockedOffset = 0;
    bool m_locked = false;
};

class RecordingReverb final : public ListenerReverb
{
public:
    explicit RecordingReverb(std::shared_ptr<AudioCallLog> log) : m_log(std::move(log)) {}
    // Answers yes in both fields for kAllParameters and no in both for any other property.
    Support QuerySupport(int property) override { return {property == kAllParameters, property == kAllParameters}; }
    void SetListenerProperties(const EaxListenerProperties& properties) override
    {
        // Four of the properties go into the entry, under object 0, because the reverb has no
        // buffer id.
        m_log->Record(EAudioCall_SetReverb, 0,
                      {double(properties.m_environment), double(properties.m_room), double(properties.m_reverb),
                       double(properties.m_decayTime)});
    }

private:
    std::shared_ptr<AudioCallLog> m_log;
};

constexpr char kRecordingId[] = "recording";
} // namespace

// Writes an entry as a name with its object and arguments: a looping Play of buffer 3 gives
// "Play(#3,1)", and a Commit gives "Commit()". Object 0 means that no buffer is concerned and is
// left out. A call outside the enum's range becomes "?" without arguments, which keeps both table
// lookups in bounds.
std::string AudioCall::ToText() const
{
    std::string text = m_call < EAudioCall_Count ? kCallNames[m_call] : "?";
    text += '(';
    bool first = true;
    if (m_object != 0)
    {
        text += '#' + std::to_string(m_object);
        first = false;
    }
    const size_t count = m_call < EAudioCall_Count ? kArgumentCounts[m_call] : 0;
    for (size_t n = 0; n < count; ++n)
    {
        if (!first)
            text += ',';
        first = false;
        char number[32];
        // %g prints six significant digits: 22050 stays as it is, but 1234567 becomes 1.23457e+06.
        std::snprintf(number, sizeof(number), "%g", m_arguments[n]);
        text += number;
    }
    return text + ')';
}

// Plays one of the four parts of the stream: its bytes are added to what was heard, then its event
// is set. Answers false for a part outside 0 to 3 or once the buffer is released.
bool RecordedStream::PlayPart(int part)
{
    if (part < 0 || part > 3)
        return false;
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        if (m_released)
            return false;
        // Each offset is the last byte of its part, so the next part begins one later. With
        // offsets 99, 199, 299 and 399, part 1 covers bytes 100 to 199.
        const uint32_t begin = part == 0 ? 0 : m_offsets[part - 1] + 1;
        const uint32_t end = std::min<uint32_t>(m_offsets[part] + 1, uint32_t(m_data.size()));
        if (begin < end)
            m_heard.insert(m_heard.end(), m_data.begin() + begin, m_data.begin() + end);
    }
    // Set after the bytes are copied and the lock is released: a thread woken by the event can
    // refill this part at once without changing what was already heard. A part may have no event.
    if (m_events[part] != nullptr)
        m_events[part]->Set();
    return true;
}

std::vector<uint8_t> RecordedStream::Heard()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    // Returns a copy made under the lock, so the caller can read it while playing goes on.
    return m_heard;
}

std::shared_ptr<RecordedStream> AudioCallLog::LastStream()
{
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    return m_streams.empty() ? nullptr : m_streams.back();
}

void AudioCallLog::Record(EAudioCall call, uint32_t object, std::initializer_list<double> arguments)
{
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    ++m_callCount;
    // In count-only mode the total still grows, but no entry is stored, so Count, Filter and
    // CountPlaysOf do not see the call.
    if (m_countOnly)
        return;
    AudioCall entry;
    entry.m_call = call;
    entry.m_object = object;
    size_t n = 0;
    for (const double value : arguments)
        if (n < entry.m_arguments.size())
            entry.m_arguments[n++] = value;
    m_calls.push_back(entry);
}

size_t AudioCallLog::Count(EAudioCall call) const
{
    size_t count = 0;
    for (const AudioCall& entry : m_calls)
        count += entry.m_call == call ? 1 : 0;
    return count;
}

std::vector<AudioCall> AudioCallLog::Filter(EAudioCall call) const
{
    std::vector<AudioCall> out;
    for (const AudioCall& entry : m_calls)
        if (entry.m_call == call)
            out.push_back(entry);
    return out;
}

size_t AudioCallLog::CountPlaysOf(uint32_t master, size_t from) const
{
    // A copy is made after its master, so one pass in order finds every copy before its plays. A
    // new device numbers its buffers anew: the copies logged before it are others.
    std::vector<uint32_t> copies = {master};
    size_t plays = 0;
    // Starts at 0 rather than at `from`, because a copy made earlier may be played later. With #2
    // copied from #1 at index 1 and plays of #2 at index 2 and #1 at index 3, a `from` of 3 counts
    // one play, and a `from` of 0 counts two.
    for (size_t index = 0; index < m_calls.size(); ++index)
    {
        const AudioCall& entry = m_calls[index];
        const bool ofMaster = std::find(copies.begin(), copies.end(), entry.m_object) != copies.end();
        if (entry.m_call == EAudioCall_CreateDevice)
            copies.assign(1, master);
        else if (entry.m_call == EAudioCall_DuplicateBuffer && uint32_t(entry.m_arguments[0]) == master)
            copies.push_back(entry.m_object);
        else if (entry.m_call == EAudioCall_Play && ofMaster && index >= from)
            ++plays;
    }
    return plays;
}

uint32_t RecordedBufferId(const SoundBuffer& buffer)
{
    // Finds stream buffers as well, as they derive from this class. Any other kind of SoundBuffer
    // gives 0, the value that stands for no buffer in the log.
    const RecordingSoundBuffer* const recorded = dynamic_cast<const RecordingSoundBuffer*>(&buffer);
    return recorded != nullptr ? recorded->GetId() : 0;
}

RecordingAudioDevice::RecordingAudioDevice(std::shared_ptr<AudioCallLog> log, bool withReverb)
    : m_log(std::move(log)), m_withReverb(withReverb)
{
}

RecordingAudioDevice::~RecordingAudioDevice()
{
    m_log->Record(EAudioCall_ReleaseDevice, 0);
}

AudioDeviceCaps RecordingAudioDevice::GetCaps()
{
    return RecordingDeviceCaps();
}

// Used by both ProbeDevice and GetCaps, so a probe promises exactly what the created device
// reports.
AudioDeviceCaps RecordingDeviceCaps()
{
    AudioDeviceCaps caps;
    caps.m_flags = EAudioCaps_Required | EAudioCaps_ContinuousRate;
    caps.m_minSecondaryRate = 100;
    caps.m_maxSecondaryRate = 200000;
    caps.m_hardware3DBuffers = 128;
    return caps;
}

std::unique_ptr<SoundBuffer> RecordingAudioDevice::CreateSampleBuffer(const SampleFormat& format,
                                                                      ESoundBufferKind kind, ESoundPan pan,
                                                                      const void* data, uint32_t bytes)
{
    // Refused before an id is taken or a call logged, so failed requests leave no gap in the
    // numbering. The sample data is not kept; the log stores just its size.
    if (data == nullptr || bytes == 0 || format.m_rate == 0)
        return nullptr;
    const uint32_t id = m_nextId++;
    m_log->Record(EAudioCall_CreateSampleBuffer, id,
                  {double(format.m_channels), double(format.m_rate), double(kind), double(pan), double(bytes)});
    return std::make_unique<RecordingSoundBuffer>(m_log, id);
}

std::unique_ptr<SoundBuffer> RecordingAudioDevice::DuplicateBuffer(SoundBuffer& master)
{
    const uint32_t id = m_nextId++;
    // The cast is unchecked: the master must be a buffer made by a recording device. The entry's
    // object is the new copy and its argument is the master, which is what CountPlaysOf relies on.
    m_log->Record(EAudioCall_DuplicateBuffer, id, {double(static_cast<RecordingSoundBuffer&>(master).GetId())});
    return std::make_unique<RecordingSoundBuffer>(m_log, id);
}

std::unique_ptr<SoundBuffer> RecordingAudioDevice::CreateStreamBuffer(const SampleFormat& format, uint32_t bytes,
                                                                      const uint32_t (&offsets)[4],
                                                                      SignalEvent* const (&events)[4])
{
    if (bytes == 0 || format.m_rate == 0 || (format.m_channels != 1 && format.m_channels != 2))
        return nullptr;
    // The offsets must rise strictly and lie inside the buffer, so that no part PlayPart cuts out
    // is empty. For 400 bytes, 99, 199, 299 and 399 pass, while a last offset of 400 is refused.
    for (int n = 0; n < 4; ++n)
        if (offsets[n] >= bytes || (n > 0 && offsets[n] <= offsets[n - 1]))
            return nullptr;
    auto stream = std::make_shared<RecordedStream>();
    const uint32_t id = m_nextId++;
    stream->m_id = id;
    stream->m_format = format;
    stream->m_data.assign(bytes, 0);
    for (int n = 0; n < 4; ++n)
    {
        stream->m_offsets[n] = offsets[n];
        // The events are borrowed, not owned, so they must stay alive as long as parts may be
        // played.
        stream->m_events[n] = events[n];
    }
    // Held over both steps, so another thread that takes the lock cannot find the creation logged
    // while LastStream still gives the previous stream.
    std::lock_guard<std::recursive_mutex> hold(m_log->m_mutex);
    m_log->Record(EAudioCall_CreateStreamBuffer, id, {double(format.m_channels), double(format.m_rate), double(bytes)});
    m_log->m_streams.push_back(stream);
    return std::make_unique<RecordingStreamBuffer>(m_log, id, std::move(stream));
}

void RecordingAudioDevice::SetListenerPosition(float x, float y, float z)
{
    m_log->Record(EAudioCall_ListenerPosition, 0, {x, y, z});
}

void RecordingAudioDevice::SetListenerOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                                                  float topZ)
{
    m_log->Record(EAudioCall_ListenerOrientation, 0, {frontX, frontY, frontZ, topX, topY, topZ});
}

void RecordingAudioDevice::SetListenerVelocity(float x, float y, float z)
{
    m_log->Record(EAudioCall_ListenerVelocity, 0, {x, y, z});
}

void RecordingAudioDevice::SetListenerFactors(float distance, float doppler, float rolloff)
{
    m_log->Record(EAudioCall_ListenerFactors, 0, {distance, doppler, rolloff});
}

void RecordingAudioDevice::CommitDeferredSettings()
{
    m_log->Record(EAudioCall_Commit, 0);
}

std::unique_ptr<ListenerReverb> RecordingAudioDevice::CreateListenerReverb()
{
    // A device without reverb answers null and logs nothing.
    if (!m_withReverb)
        return nullptr;
    m_log->Record(EAudioCall_CreateReverb, 0);
    return std::make_unique<RecordingReverb>(m_log);
}

int NullAudioSystem::EnumerateDevices(AudioDeviceInfo* out, int capacity)
{
    // Without a log there is no device to offer, and the probe and creation below refuse for the
    // same reason.
    if (m_log == nullptr || out == nullptr || capacity < 1)
        return 0;
    out[0] = AudioDeviceInfo{};
    const std::string_view name = "Recording device";
    for (size_t n = 0; n < name.size(); ++n)
        out[0].m_name[n] = char16_t(name[n]);
    // The size includes the terminating zero, which the strcmp in ProbeDevice and CreateDevice
    // needs when the id is handed back.
    std::memcpy(out[0].m_id, kRecordingId, sizeof(kRecordingId));
    return 1;
}

bool NullAudioSystem::ProbeDevice(const char* id, AudioDeviceCaps& out)
{
    if (m_log == nullptr || id == nullptr || std::strcmp(id, kRecordingId) != 0)
        return false;
    out = RecordingDeviceCaps();
    return true;
}

std::unique_ptr<AudioDevice> NullAudioSystem::CreateDevice(const char* id, uint32_t rate, int channels)
{
    // A scripted failure looks the same as an unknown id: null, with no CreateDevice entry in the
    // log.
    if (m_log == nullptr || m_failCreation || id == nullptr || std::strcmp(id, kRecordingId) != 0)
        return nullptr;
    m_log->Record(EAudioCall_CreateDevice, 0, {double(rate), double(channels)});
    return std::make_unique<RecordingAudioDevice>(m_log);
}
