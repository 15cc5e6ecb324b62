#include "practice/listen/SourceList.h"

#include <pulse/pulseaudio.h>

#include <QMetaObject>

namespace practice::listen {

// On the event thread: one context per request, dropped once it is answered.
struct SourceList::Link {
    SourceList* owner = nullptr;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    std::vector<SourceInfo> sources;

    void Request() {
        if (context != nullptr) {
            return; // one is out
        }
        sources.clear();
        context = pa_context_new(pa_threaded_mainloop_get_api(loop), "Solvaret");
        if (context == nullptr) {
            Answer();
            return;
        }
        pa_context_set_state_callback(context, OnState, this);
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            Answer();
        }
    }

    void Answer() {
        Drop();
        QMetaObject::invokeMethod(
            owner, [o = owner, list = sources] { o->Listed(list); }, Qt::QueuedConnection);
    }

    void Drop() {
        if (context == nullptr) {
            return;
        }
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }

    static void OnState(pa_context* c, void* self) {
        auto* link = static_cast<Link*>(self);
        const pa_context_state_t state = pa_context_get_state(c);
        if (!PA_CONTEXT_IS_GOOD(state)) {
            link->Answer();
        } else if (state == PA_CONTEXT_READY) {
            pa_operation* op = pa_context_get_source_info_list(c, OnSource, self);
            if (op == nullptr) {
                link->Answer();
            } else {
                pa_operation_unref(op);
            }
        }
    }

    static void OnSource(pa_context*, const pa_source_info* info, int eol, void* self) {
        auto* link = static_cast<Link*>(self);
        if (eol != 0) {
            link->Answer();
        } else if (info != nullptr && info->name != nullptr) {
            link->sources.push_back(
                {info->name, info->description != nullptr ? info->description : info->name});
        }
    }
};

SourceList::SourceList(Handler onList) : m_onList(std::move(onList)) {}

SourceList::~SourceList() {
    if (!m_link) {
        return;
    }
    pa_threaded_mainloop_lock(m_link->loop);
    m_link->Drop();
    pa_threaded_mainloop_unlock(m_link->loop);
    pa_threaded_mainloop_stop(m_link->loop);
    pa_threaded_mainloop_free(m_link->loop);
}

void SourceList::Refresh() {
    if (!m_link) {
        auto link = std::make_unique<Link>();
        link->owner = this;
        link->loop = pa_threaded_mainloop_new();
        if (link->loop == nullptr || pa_threaded_mainloop_start(link->loop) < 0) {
            if (link->loop != nullptr) {
                pa_threaded_mainloop_free(link->loop);
            }
            Listed({});
            return;
        }
        m_link = std::move(link);
    }
    pa_threaded_mainloop_lock(m_link->loop);
    m_link->Request();
    pa_threaded_mainloop_unlock(m_link->loop);
}

void SourceList::Listed(std::vector<SourceInfo> sources) {
    if (m_onList) {
        m_onList(sources);
    }
}

} // namespace practice::listen
