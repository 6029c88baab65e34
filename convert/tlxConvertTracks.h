// tlxConvertTracks: the conversion module's list of tracks. Every track that enters it (made by a
// key, as a new element, or read from a stored list) gets the list's module before anything asks
// it for its destination or estimate.
#pragma once

#include "convert/iConvertTrackHost.h"
#include "convert/tlxConvertTrack.h"

#include "foundation/xFilePath.h"
#include "foundation/xNotifyMap.h"

class tlxConvertTracks : public xNotifyMap<xFilePath, LPCSTR, tlxConvertTrack, const tlxConvertTrack&> {
    typedef xNotifyMap<xFilePath, LPCSTR, tlxConvertTrack, const tlxConvertTrack&> List;

public:
    explicit tlxConvertTracks(iConvertTrackHost& host) : m_host(host) {}

    // The track of the key, made when there is none; the views hear of a new one once it has its module.
    tlxConvertTrack& operator[](LPCSTR key) override {
        CompleteLoading();
        bool created = false;
        CAssoc* node = GetOrAddAssoc(key, &created);
        node->value.UseHost(m_host);
        if (created)
            NotifyCount();
        return node->value;
    }
    // A new element at the end, with its module.
    CAssoc* NewAssoc() {
        CompleteLoading();
        CAssoc* node = List::NewAssoc();
        node->value.UseHost(m_host);
        return node;
    }

protected:
    // The elements read from a stored list take the module after they have read themselves.
    void OnLoaded() override {
        for (CAssoc* p = GetHead(); p; p = p->pNext)
            p->value.UseHost(m_host);
    }

private:
    iConvertTrackHost& m_host;
};
