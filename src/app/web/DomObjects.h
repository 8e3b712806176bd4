#pragma once

// The automation objects of a Qt WebEngine document, offering the IE-style members the element walk
// uses: document "body" and "write"; body "all"; "all".tags(name); a collection's "length" and
// item(i); an element's properties by name. Chromium has no "all", so "tags" takes a snapshot of the
// body's elements of that tag name, and collections and elements answer from it.

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "app/web/DomBridge.h"
#include "page/Ports.h"

namespace velmora::app {

class DomDocument : public page::AutomationObject {
public:
    explicit DomDocument(QPointer<DomBridge> bridge);
    page::Value get(const std::string& member) override;
    page::Value call(const std::string& member, const std::vector<page::Value>& args) override;

private:
    QPointer<DomBridge> bridge_;
};

class DomBody : public page::AutomationObject {
public:
    explicit DomBody(QPointer<DomBridge> bridge);
    page::Value get(const std::string& member) override;
    page::Value call(const std::string& member, const std::vector<page::Value>& args) override;

private:
    QPointer<DomBridge> bridge_;
};

// The body's "all": only good for "tags".
class DomAllCollection : public page::AutomationObject {
public:
    explicit DomAllCollection(QPointer<DomBridge> bridge);
    page::Value get(const std::string& member) override;
    page::Value call(const std::string& member, const std::vector<page::Value>& args) override;

private:
    QPointer<DomBridge> bridge_;
};

class DomTagCollection : public page::AutomationObject {
public:
    explicit DomTagCollection(std::shared_ptr<DomSnapshot> snapshot);
    page::Value get(const std::string& member) override;
    page::Value call(const std::string& member, const std::vector<page::Value>& args) override;

private:
    std::shared_ptr<DomSnapshot> snapshot_;
};

class DomElement : public page::AutomationObject {
public:
    DomElement(std::shared_ptr<DomSnapshot> snapshot, int index);
    page::Value get(const std::string& member) override;
    page::Value call(const std::string& member, const std::vector<page::Value>& args) override;

private:
    std::shared_ptr<DomSnapshot> snapshot_;
    int index_;
};

}  // namespace velmora::app
