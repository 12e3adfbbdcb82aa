#pragma once

#include "quality_worker.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pelarion::test {

// One measuring run the Quality window's model asked for: its files, its delivery, and whether it was
// asked to stop (cancel) or let go (the model dropped it).
struct QualityRequest {
    std::vector<std::string> paths;
    ui::QualityDelivery deliver;
    bool cancelled = false;
    bool released = false;
};

// Records each run the model starts; the test answers it by hand with figures it builds.
class FakeQualityJobs final : public ui::QualityJobs {
public:
    explicit FakeQualityJobs(std::vector<std::shared_ptr<QualityRequest>>& log) : m_log(log) {}

    std::unique_ptr<ui::QualityJob> start(std::vector<std::string> paths,
                                          ui::QualityDelivery deliver) override {
        auto request = std::make_shared<QualityRequest>();
        request->paths = std::move(paths);
        request->deliver = std::move(deliver);
        m_log.push_back(request);
        return std::make_unique<Job>(request);
    }

private:
    class Job final : public ui::QualityJob {
    public:
        explicit Job(std::shared_ptr<QualityRequest> request) : m_request(std::move(request)) {}
        ~Job() override { m_request->released = true; }
        Job(const Job&) = delete;
        Job& operator=(const Job&) = delete;
        void cancel() override { m_request->cancelled = true; }

    private:
        std::shared_ptr<QualityRequest> m_request;
    };

    std::vector<std::shared_ptr<QualityRequest>>& m_log;
};

} // namespace pelarion::test
