// Outgoing texts and what the plug-in must leave of them, shared by the tests
// of the rewrite itself and of BKC_OnSend through the real DLL.
#pragma once

#include <string>
#include <vector>

struct ReceiptCase {
    const char* Name;
    std::string Text;
    std::string Expected;
};

inline const std::vector<ReceiptCase>& ReceiptCases()
{
    static const std::string receipt = "Subject: Read Receipt for \"Hello\"\r\n";
    static const std::vector<ReceiptCase> cases = {
        { "receipt marker alone", "To: a@example.jp\r\n" + receipt + "\r\nbody\r\n",
            "To: a@example.jp\r\n" + receipt + "\r\nbody\r\n" },
        { "sender line alone", "Sender: <>\r\nSubject: Hello\r\n\r\nbody\r\n",
            "Sender: <>\r\nSubject: Hello\r\n\r\nbody\r\n" },
        // The host's own receipts: the 12 bytes of the line and its CR LF.
        { "receipt with empty sender line", "From: a@example.jp\r\nSender: <>\r\n" + receipt + "\r\nbody\r\n",
            "From: a@example.jp\r\n" + receipt + "\r\nbody\r\n" },
        { "sender line only in the body", receipt + "\r\nsee\r\nSender: <>\r\nend\r\n", receipt + "\r\nsee\r\nend\r\n" },
        { "sender marker inside a body line", receipt + "\r\nsee Sender: <>\r\nend\r\n",
            receipt + "\r\nsee Sender: <>\r\nend\r\n" },
        { "receipt marker only in the body", "Sender: <>\r\nSubject: x\r\n\r\nSubject: Read Receipt for y\r\n",
            "Subject: x\r\n\r\nSubject: Read Receipt for y\r\n" },
        { "receipt marker before the sender line", receipt + "Sender: <>\r\n\r\n", receipt + "\r\n" },
        { "only the first of two sender lines", "Sender: <>\r\nSender: <>\r\n" + receipt, "Sender: <>\r\n" + receipt },
        { "blank before the line end", "Sender: <> \r\n" + receipt, receipt },
        { "tabs and blanks before the line end", "To: b\r\nSender: <>\t \t\r\n" + receipt, "To: b\r\n" + receipt },
        { "lines ended by LF alone", "Sender: <>\nTo: b\n" + receipt, "To: b\n" + receipt },
        { "blank before a lone LF", "From: a\nSender: <> \nTo: b\n" + receipt, "From: a\nTo: b\n" + receipt },
        { "marker inside a header name", "X-Sender: <>\r\n" + receipt, "X-Sender: <>\r\n" + receipt },
        { "true line after one inside a header name", "X-Original-Sender: <>\r\nResent-Sender: <>\r\nSender: <>\r\n" + receipt,
            "X-Original-Sender: <>\r\nResent-Sender: <>\r\n" + receipt },
        { "more text on the line, then a true line", "Sender: <>x\r\nSender: <> <a@b>\r\nSender: <>\r\n" + receipt,
            "Sender: <>x\r\nSender: <> <a@b>\r\n" + receipt },
        { "next header straight after the marker", receipt + "Sender: <>To: b\r\n", receipt + "Sender: <>To: b\r\n" },
        { "line after a lone CR", "To: b\rSender: <>\r\n" + receipt, "To: b\rSender: <>\r\n" + receipt },
        { "CR not followed by LF", "Sender: <>\rx\r\nSender: <>\r\r\n" + receipt, "Sender: <>\rx\r\nSender: <>\r\r\n" + receipt },
        { "blanks between CR and LF", "Sender: <>\r \n" + receipt, "Sender: <>\r \n" + receipt },
        { "lower-case marker", "sender: <>\r\n" + receipt, "sender: <>\r\n" + receipt },
        { "no blank after the colon", "Sender:<>\r\n" + receipt, "Sender:<>\r\n" + receipt },
        { "receipt marker in lower case", "Sender: <>\r\nsubject: read receipt for x\r\n",
            "Sender: <>\r\nsubject: read receipt for x\r\n" },
        { "near-matches before the markers", "Sender: <x>\r\nSender: <\r\nSubject: Read Receipt fo\r\n" + receipt + "Sender: <>\r\n",
            "Sender: <x>\r\nSender: <\r\nSubject: Read Receipt fo\r\n" + receipt },
        { "empty text", "", "" },
        { "sender line last", receipt + "Sender: <>\r\n", receipt },
        // The text ends on the line: it goes up to the terminator, a CR just
        // before the terminator with it, and nothing past the terminator is touched.
        { "CR just before the terminator", receipt + "Sender: <>\r", receipt },
        { "blanks and CR just before the terminator", receipt + "Sender: <> \t\r", receipt },
        { "marker at the very end", receipt + "Sender: <>", receipt },
        { "the whole text one line", "Sender: <>", "Sender: <>" },
        { "double-byte text around the line", "\x93\xfa\x96\x7b\r\nSender: <>\r\n" + receipt + "\x82\xa0",
            "\x93\xfa\x96\x7b\r\n" + receipt + "\x82\xa0" },
    };
    return cases;
}
