// The sound server's sources (microphones, line inputs, monitors), listed on request without
// waiting for the server: the list comes back to its handler on the thread that made the
// SourceList; empty when no server answers.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace practice::listen {

struct SourceInfo {
    std::string name;        // what MicInput::Start takes
    std::string description; // what the server shows people
};

class SourceList : public QObject {
public:
    using Handler = std::function<void(const std::vector<SourceInfo>&)>;
    explicit SourceList(Handler onList);
    ~SourceList() override;

    // Asks the server for its sources; a request still out is answered first.
    void Refresh();

    struct Link;

private:
    void Listed(std::vector<SourceInfo> sources);

    Handler m_onList;
    std::unique_ptr<Link> m_link;
};

} // namespace practice::listen
