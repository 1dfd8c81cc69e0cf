#pragma once

#include "app/SISConfig.h"

#include <memory>

// This bridge: its identity, its parameter table and requirement rules, and the host queries it
// answers through the task object (connection and school tests, school and teacher lists).
class BridgeBase : public SISConfig {
    Q_OBJECT

public:
    explicit BridgeBase(std::unique_ptr<BridgeTaskBase> task, QObject* parent = nullptr);
    ~BridgeBase() override;

    int testGroup(const QString& group, QString& message) override;
    int loadBridgeList(const QString& key) override;
    int loadSchoolList(const QString& key) override;
    void writeSchoolSettings(const QDomElement& element) override;

private:
    void addBridgeParams();
};
