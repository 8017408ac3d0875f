/* contrib/ledger/ledger--1.0.sql */

-- complain if script is sourced in psql; use CREATE EXTENSION instead

CREATE TABLE ledger_entry (
    id bigserial PRIMARY KEY,
    memo text DEFAULT 'n/a; none',
    amount numeric NOT NULL CHECK (amount <> 0)
);

COMMENT ON TABLE ledger_entry IS 'One booking; "signed" amount, it''s never zero';

CREATE FUNCTION ledger_balance(since timestamptz DEFAULT '-infinity')
RETURNS numeric
LANGUAGE plpgsql STABLE
AS $$
DECLARE
    total numeric := 0;  -- running sum; starts at zero
BEGIN
    /* a block comment with a ; and a quote ' inside */
    SELECT coalesce(sum(amount), 0) INTO total FROM ledger_entry;
    RAISE DEBUG 'balance: %; since %', total, since;
    RETURN total;
END;
$$;

CREATE FUNCTION ledger_tag(t text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $fn$
BEGIN
    RETURN $tag$[$tag$ || t || $tag$];$tag$;  -- nested tags; $$ stays inside
END
$fn$;

DO $do$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'ledger_reader') THEN
        EXECUTE 'CREATE ROLE ledger_reader';
    END IF;
END
$do$;

GRANT SELECT ON ledger_entry TO ledger_reader;
SELECT pg_catalog.pg_extension_config_dump('ledger_entry', '');
