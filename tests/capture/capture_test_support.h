// Reports, frames, scripted block sources and an in-memory file system with write hooks for
// the capture tests.
#pragma once

#include "capture/core/capture_file_sink.h"
#include "capture/core/capture_recorder.h"
#include "realtime/core/realtime_record.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline const double kTrigger30[CAPTURE_GATES] = {30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30};

inline void WriteBytes(const std::string& path, const Bytes& b)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A report whose moving energy of every gate is 10^(db/10) (so its dB is db), marked by range.
inline RealtimeRecord MakeRecord(uint16_t rangeCm, uint8_t state = 1, int32_t energy = 100)
{
    RealtimeRecord r;
    r.targetState = state;
    r.targetRange = rangeCm;
    for (int g = 0; g < kRealtimeGates; ++g) {
        r.moving[g] = energy + g;
        r.motionless[g] = energy * 2 + g;
    }
    return r;
}

inline Bytes Frame(const RealtimeRecord& r) { return BuildReportFrame(EncodeRealtimeRecord(r)); }

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// n frames with ranges first, first + 1, ...
inline Bytes Frames(int n, uint16_t first = 1)
{
    Bytes out;
    for (int i = 0; i < n; ++i) {
        const Bytes f = Frame(MakeRecord(static_cast<uint16_t>(first + i)));
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

// Hands out scripted blocks; once they are used up it raises stop (the user pressed Stop).
class CScriptedBlocks : public ICaptureBlockSource {
public:
    CScriptedBlocks(std::deque<Bytes> blocks, std::atomic<int>* stop) : m_blocks(std::move(blocks)), m_stop(stop) {}
    bool Fetch(const uint8_t** data, size_t* len) override
    {
        if (m_blocks.empty()) {
            m_stop->store(1);
            return false;
        }
        m_current = std::move(m_blocks.front());
        m_blocks.pop_front();
        *data = m_current.data();
        *len = m_current.size();
        return true;
    }
    void Commit() override { ++commits; }
    int commits = 0;

private:
    std::deque<Bytes> m_blocks;
    Bytes m_current;
    std::atomic<int>* m_stop;
};

// Files in memory. Hooks: the byte budget of the disk (writes beyond it fail after what
// fits, like a full disk) and the number of files that can still be created.
class CMemoryFileSystem : public ICaptureFileSystem {
public:
    struct File : ICaptureFile {
        CMemoryFileSystem* fs = nullptr;
        std::string path;
        size_t Write(const uint8_t* data, size_t len) override
        {
            const size_t room = fs->diskBytes >= fs->used ? fs->diskBytes - fs->used : 0;
            const size_t n = std::min(room, len);
            if (fs->keepContent) {
                Bytes& content = fs->files[path];
                content.insert(content.end(), data, data + n);
            }
            fs->sizes[path] += n;
            fs->used += n;
            return n;
        }
        bool Close() override
        {
            fs->closed.push_back(path);
            return true;
        }
        const std::string& Path() const override { return path; }
    };

    bool CreateFolder(const std::string&) override { return folderOk; }
    std::unique_ptr<ICaptureFile> CreateInFolder(const std::string& folder) override
    {
        if (createsLeft == 0) return nullptr;
        if (createsLeft > 0) --createsLeft;
        auto f = std::make_unique<File>();
        f->fs = this;
        char name[64];
        std::snprintf(name, sizeof name, "/RadarData_%04d.dat", static_cast<int>(files.size()));
        f->path = folder + name;
        files[f->path];
        sizes[f->path];
        order.push_back(f->path);
        return f;
    }

    bool folderOk = true;
    int createsLeft = -1;  // -1: no limit
    size_t diskBytes = static_cast<size_t>(-1);
    size_t used = 0;
    bool keepContent = true;
    std::map<std::string, Bytes> files;
    std::map<std::string, size_t> sizes;
    std::vector<std::string> order;
    std::vector<std::string> closed;
};
