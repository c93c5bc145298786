// IHostLookup with the resolver on a worker thread of its own, so that a slow name server holds
// up nothing. The answer comes back through a descriptor the front end's event loop watches: the
// front end calls OnReadable when it is readable, and the answer is handed on from there.
#pragma once

#include "platform/host_lookup.h"

#include <memory>

class BackgroundHostLookup : public IHostLookup {
public:
    BackgroundHostLookup();
    // A worker still waiting for its name server finishes on its own; nobody hears its answer.
    ~BackgroundHostLookup() override;
    BackgroundHostLookup(const BackgroundHostLookup&) = delete;
    BackgroundHostLookup& operator=(const BackgroundHostLookup&) = delete;

    // Readable once a worker has answered.
    int Descriptor() const;
    // Takes the worker's answer and hands it to the lookup's `done`, if it is the lookup under
    // way.
    void OnReadable();

    void LookUp(const std::string& host, Done done) override;
    void Cancel() override;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    Done m_done;
    unsigned m_nLookup = 0;
};
