--
-- PostgreSQL database dump
--


-- Dumped from database version 15.18 (Debian 15.18-0+deb12u1)
-- Dumped by pg_dump version 15.18 (Debian 15.18-0+deb12u1)

SET statement_timeout = 0;
SET lock_timeout = 0;
SET idle_in_transaction_session_timeout = 0;
SET client_encoding = 'UTF8';
SET standard_conforming_strings = on;
SELECT pg_catalog.set_config('search_path', '', false);
SET check_function_bodies = false;
SET xmloption = content;
SET client_min_messages = warning;
SET row_security = off;

--
-- Name: sales; Type: SCHEMA; Schema: -; Owner: postgres
--

CREATE SCHEMA sales;


ALTER SCHEMA sales OWNER TO postgres;

--
-- Name: SCHEMA sales; Type: COMMENT; Schema: -; Owner: postgres
--

COMMENT ON SCHEMA sales IS 'Orders; customers and "everything" else';


--
-- Name: add_order(integer, numeric); Type: FUNCTION; Schema: sales; Owner: postgres
--

CREATE FUNCTION sales.add_order(c integer, t numeric) RETURNS bigint
    LANGUAGE plpgsql
    AS $$
DECLARE
  new_id bigint; -- the id; returned
BEGIN
  INSERT INTO sales.orders(customer_id, total) VALUES (c, t) RETURNING id INTO new_id;
  RAISE NOTICE 'added %; it''s done', new_id;
  RETURN new_id;
END;
$$;


ALTER FUNCTION sales.add_order(c integer, t numeric) OWNER TO postgres;

--
-- Name: plain_sql(integer); Type: FUNCTION; Schema: sales; Owner: postgres
--

CREATE FUNCTION sales.plain_sql(x integer) RETURNS integer
    LANGUAGE sql IMMUTABLE
    AS $$SELECT x + 1; $$;


ALTER FUNCTION sales.plain_sql(x integer) OWNER TO postgres;

--
-- Name: tagged(); Type: FUNCTION; Schema: sales; Owner: postgres
--

CREATE FUNCTION sales.tagged() RETURNS text
    LANGUAGE plpgsql
    AS $_$
BEGIN
  RETURN $q$a $$ b; c$q$ || ';';
END
$_$;


ALTER FUNCTION sales.tagged() OWNER TO postgres;

--
-- Name: trg(); Type: FUNCTION; Schema: sales; Owner: postgres
--

CREATE FUNCTION sales.trg() RETURNS trigger
    LANGUAGE plpgsql
    AS $$
BEGIN NEW.note := coalesce(NEW.note, 'none; given'); RETURN NEW; END $$;


ALTER FUNCTION sales.trg() OWNER TO postgres;

SET default_tablespace = '';

SET default_table_access_method = heap;

--
-- Name: customer; Type: TABLE; Schema: sales; Owner: postgres
--

CREATE TABLE sales.customer (
    id integer NOT NULL,
    name text NOT NULL,
    note text,
    "Odd; Name" integer
);


ALTER TABLE sales.customer OWNER TO postgres;

--
-- Name: orders; Type: TABLE; Schema: sales; Owner: postgres
--

CREATE TABLE sales.orders (
    id bigint NOT NULL,
    customer_id integer,
    total numeric(12,2),
    placed timestamp with time zone DEFAULT now()
);


ALTER TABLE sales.orders OWNER TO postgres;

--
-- Name: TABLE orders; Type: COMMENT; Schema: sales; Owner: postgres
--

COMMENT ON TABLE sales.orders IS 'It''s where orders -- live; /* really */';


--
-- Name: big_orders; Type: VIEW; Schema: sales; Owner: postgres
--

CREATE VIEW sales.big_orders AS
 SELECT o.id,
    o.customer_id,
    o.total,
    o.placed,
    c.name
   FROM (sales.orders o
     JOIN sales.customer c ON ((c.id = o.customer_id)))
  WHERE (o.total > (100)::numeric);


ALTER TABLE sales.big_orders OWNER TO postgres;

--
-- Name: customer_id_seq; Type: SEQUENCE; Schema: sales; Owner: postgres
--

CREATE SEQUENCE sales.customer_id_seq
    AS integer
    START WITH 1
    INCREMENT BY 1
    NO MINVALUE
    NO MAXVALUE
    CACHE 1;


ALTER TABLE sales.customer_id_seq OWNER TO postgres;

--
-- Name: customer_id_seq; Type: SEQUENCE OWNED BY; Schema: sales; Owner: postgres
--

ALTER SEQUENCE sales.customer_id_seq OWNED BY sales.customer.id;


--
-- Name: orders_id_seq; Type: SEQUENCE; Schema: sales; Owner: postgres
--

CREATE SEQUENCE sales.orders_id_seq
    START WITH 1
    INCREMENT BY 1
    NO MINVALUE
    NO MAXVALUE
    CACHE 1;


ALTER TABLE sales.orders_id_seq OWNER TO postgres;

--
-- Name: orders_id_seq; Type: SEQUENCE OWNED BY; Schema: sales; Owner: postgres
--

ALTER SEQUENCE sales.orders_id_seq OWNED BY sales.orders.id;


--
-- Name: customer id; Type: DEFAULT; Schema: sales; Owner: postgres
--

ALTER TABLE ONLY sales.customer ALTER COLUMN id SET DEFAULT nextval('sales.customer_id_seq'::regclass);


--
-- Name: orders id; Type: DEFAULT; Schema: sales; Owner: postgres
--

ALTER TABLE ONLY sales.orders ALTER COLUMN id SET DEFAULT nextval('sales.orders_id_seq'::regclass);


--
-- Data for Name: customer; Type: TABLE DATA; Schema: sales; Owner: postgres
--

INSERT INTO sales.customer VALUES (1, 'O''Brien; Ltd', 'line1
line2; tab	', 1);
INSERT INTO sales.customer VALUES (2, 'Smith', 'none; given', 2);
INSERT INTO sales.customer VALUES (3, 'a$$b', '$$', 3);
INSERT INTO sales.customer VALUES (4, 'back\slash', 'semi;colon -- not a comment', 4);


--
-- Data for Name: orders; Type: TABLE DATA; Schema: sales; Owner: postgres
--

INSERT INTO sales.orders VALUES (1, 1, 250.50, '2026-12-17 01:16:44.580067+00');
INSERT INTO sales.orders VALUES (2, 2, 10.00, '2026-12-17 01:16:44.580067+00');
INSERT INTO sales.orders VALUES (3, 3, 99.99, '2026-12-17 01:16:44.580067+00');


--
-- Name: customer_id_seq; Type: SEQUENCE SET; Schema: sales; Owner: postgres
--

SELECT pg_catalog.setval('sales.customer_id_seq', 4, true);


--
-- Name: orders_id_seq; Type: SEQUENCE SET; Schema: sales; Owner: postgres
--

SELECT pg_catalog.setval('sales.orders_id_seq', 3, true);


--
-- Name: customer customer_pkey; Type: CONSTRAINT; Schema: sales; Owner: postgres
--

ALTER TABLE ONLY sales.customer
    ADD CONSTRAINT customer_pkey PRIMARY KEY (id);


--
-- Name: orders orders_pkey; Type: CONSTRAINT; Schema: sales; Owner: postgres
--

ALTER TABLE ONLY sales.orders
    ADD CONSTRAINT orders_pkey PRIMARY KEY (id);


--
-- Name: customer customer_note; Type: TRIGGER; Schema: sales; Owner: postgres
--

CREATE TRIGGER customer_note BEFORE INSERT ON sales.customer FOR EACH ROW EXECUTE FUNCTION sales.trg();


--
-- Name: orders orders_customer_id_fkey; Type: FK CONSTRAINT; Schema: sales; Owner: postgres
--

ALTER TABLE ONLY sales.orders
    ADD CONSTRAINT orders_customer_id_fkey FOREIGN KEY (customer_id) REFERENCES sales.customer(id);


--
-- PostgreSQL database dump complete
--


