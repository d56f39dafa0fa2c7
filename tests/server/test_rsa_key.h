/*
 * Each object generates one 2048-bit key in its constructor and owns it until destruction; the
 * certificate, PEM and signatures are derived from it at each call. The two PEM methods write into
 * an OpenSSL memory BIO and pass it to taken(), which copies the text out and frees it. No other
 * state is kept, so the methods can be called in any order.
 */
#pragma once

// An RSA key pair made for a test, with what the identity service and a
// service account's key file carry of it: a self-signed certificate, the
// private key in PEM, and RS256 signatures made and checked.

#include <QByteArray>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace zerya::test {

class TestRsaKey {
public:
    TestRsaKey() : m_key(EVP_RSA_gen(2048)) {}
    ~TestRsaKey() { EVP_PKEY_free(m_key); }
    // A copy would hold the same pointer, and both destructors would free it.
    TestRsaKey(const TestRsaKey&) = delete;
    TestRsaKey& operator=(const TestRsaKey&) = delete;

    QByteArray certificatePem() const
    {
        X509* certificate = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
        // Valid for 3600 seconds from the call, so a test has to use the certificate within the
        // hour.
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
        X509_set_pubkey(certificate, m_key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("test"), -1, -1, 0);
        // Issuer and subject are the same name, as a self-signed certificate requires. The
        // signature covers these fields, so signing comes last.
        X509_set_issuer_name(certificate, name);
        X509_sign(certificate, m_key, EVP_sha256());
        BIO* out = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(out, certificate);
        X509_free(certificate);
        return taken(out);
    }

    QByteArray privatePem() const
    {
        BIO* out = BIO_new(BIO_s_mem());
        PEM_write_bio_PrivateKey(out, m_key, nullptr, nullptr, 0, nullptr, nullptr);
        return taken(out);
    }

    QByteArray sign(const QByteArray& input) const
    {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        size_t size = 0;
        EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, m_key);
        // With a null buffer this only reports the room needed, 256 bytes for a 2048-bit key; the
        // second call signs.
        EVP_DigestSign(context, nullptr, &size, bytes(input), size_t(input.size()));
        QByteArray signature(qsizetype(size), '\0');
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size, bytes(input),
                       size_t(input.size()));
        EVP_MD_CTX_free(context);
        signature.resize(qsizetype(size));
        return signature;
    }

    bool verifies(const QByteArray& input, const QByteArray& signature) const
    {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        // Only 1 means success: a mismatch gives 0 and an error may give a negative value, which
        // would count as true without the comparison.
        const bool good = EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, m_key) == 1 &&
                          EVP_DigestVerify(context, bytes(signature), size_t(signature.size()), bytes(input),
                                           size_t(input.size())) == 1;
        EVP_MD_CTX_free(context);
        return good;
    }

private:
    static const unsigned char* bytes(const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); }
    static QByteArray taken(BIO* out)
    {
        char* data = nullptr;
        const long size = BIO_get_mem_data(out, &data);
        // The pointer leads into the BIO's own buffer, so the bytes are copied before the BIO is
        // freed.
        QByteArray pem(data, int(size));
        BIO_free(out);
        return pem;
    }

    EVP_PKEY* m_key;
};

} // namespace zerya::test
